#pragma once

namespace dorvane {

class DesktopController;

// Open and Save of the query desktop through the document dialog over the
// launcher's store (document alias and table), its logged-in user and
// users-share-data switch, task group 15; the program hands them to the
// launcher among its windows.  Shift held at Save asks for the alias
// recorded in the stream.  Each returns whether it did (false: cancelled;
// errors pass on).
bool openFromDocumentStore(DesktopController &controller);
bool saveToDocumentStore(DesktopController &controller);

} // namespace dorvane
