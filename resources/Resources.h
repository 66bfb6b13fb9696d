// Registers the compiled-in resources of the static resource library.
// Call once on the main thread before any ":/" path is used.
#pragma once

void InitResources();
