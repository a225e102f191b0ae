// Where the online services live: the domain and the scheme, kept per machine in the settings
// file (section "Online"), read into the program's context at start. A missing or malformed
// value keeps the context's default.
#pragma once

struct AppContext;
class SettingsStore;

void loadServiceSettings(AppContext &ctx, const SettingsStore &settings);
