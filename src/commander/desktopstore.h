#pragma once

namespace dorvane {

// Gives every query desktop its Open and Save: the document dialog over
// the launcher's store (document alias and table), its logged-in user and
// users-share-data switch, task group 15.  Shift held at Save asks for the
// alias recorded in the stream.  Called once at start.
void registerDesktopDocumentStore();

} // namespace dorvane
