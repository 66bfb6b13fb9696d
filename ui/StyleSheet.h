// The application-wide style sheet: fixed text joined with the seven colour parameters.
// Built once on the main thread at start-up and installed on the application object.
#pragma once

#include <QString>

namespace StyleSheet {

constexpr const char* Side = "#110022";         // side panel background
constexpr const char* Accent = "#ddaa00";       // heads, selections, focus borders
constexpr const char* Text = "#FFF";            // labels, buttons, edits, indicators
constexpr const char* HandleStart = "#f5e9d5";  // slider handle gradient
constexpr const char* HandleEnd = "#e1b451";
constexpr const char* Submit = "#00aa99";  // widget "submit"
constexpr const char* Alert = "#bb0055";   // widget "reset", text of "error"

QString Build();

}  // namespace StyleSheet
