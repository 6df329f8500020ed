#pragma once
// What the frame and the pages are given: the services of the running program. The host
// makes them, in its fixed order, and keeps them for the whole run.

namespace vb {

class Accounts;
class CompetitionReader;
class Language;
class Profile;
class PublishClient;
class SyncEngine;
class Theme;
class Updater;

struct AppServices {
    Profile& profile;
    Accounts& accounts;
    CompetitionReader& store;  // every write goes through the sync engine
    SyncEngine& sync;
    PublishClient& publish;
    Language& language;
    Theme& theme;
    Updater& updater;
};

}  // namespace vb
