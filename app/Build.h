// Values that the build fixes: server hosts, publisher, platform code and build number.
// Each host setting is a CMake cache variable, overridable at run time by the environment
// variable of the same name. Main thread and workers may read them (they never change).
#pragma once

#include <QString>

namespace Build {

constexpr int Platform = 2;  // platform code sent in every request
constexpr int Number = 33;   // build number, the last part of the version
constexpr const char* Version = "5.3.3.33";

QString CourseHost();   // host or host:port of the course server
QString HelpHost();     // help site host
QString SupportUrl();   // support site base URL
QString Publisher();    // 24 hexadecimal digits
QString ContentHost();  // content host-name pattern with one %1 for the host number

// "https://" + course host + "/?p=2&v=33&u=" + publisher.
QString Api();

// Adds the certificates of TOVIMAR_CA_FILE (PEM) to the default TLS configuration,
// in addition to the system's. Call once on the main thread before any request.
void InstallCa();

}  // namespace Build

// Help-site base: the help host + "/" + the two-letter path of the interface language
// ("en", "fa"). Empty until start-up sets it; main thread.
extern QString domain;
