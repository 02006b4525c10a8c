#pragma once
// Registers the reference books of this folder and wires the main window's reference-book
// actions (MainHooks.Actions) from one table: action, book, step after the book closes.
void InstallRefBooks();
// Registers the books of this folder (without wiring the actions).
void RegisterRefBooks();
// Wires every action of the table whose book is registered; a book registered later (another
// folder) calls it again after its registration.
void WireRefBookActions();

struct TRefBookAction
{
    const char *Action;
    const char *Book;
    // After the book closes, also after a failure: 0 none, 1 the waste-type selector refilled
    // (FillTKOTypes(0)), 2 the coefficient sets refilled keeping the selected one.
    int After = 0;
};
// The table, in ribbon order.
const TRefBookAction *RefBookActions(int &Count);
