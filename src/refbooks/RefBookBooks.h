#pragma once
// The list-and-dialog books, registered by name (RefBooks.h), one unit per group of books.
// Responsible persons ("TOtvetForm", variant 111: the sources' equipment).
void RegisterOtvetBook();
// Valve types ("TArmForm"), organisations ("TPrinForm"), materials ("TMatForm").
void RegisterArmPrinMatBooks();
// Building purposes ("TNaznForm"), insulation types ("TIsolForm").
void RegisterNaznIsolBooks();
// Notification contacts ("TDispOrgsForm"), valve switching reasons ("TArmSwitchReasonsForm").
void RegisterDispOrgsReasonsBooks();
