#pragma once
// A table of reference-book methods: each book names its method, table, access key, provider,
// argument positions, columns and modes; list and read modes serve any logged-in user, new,
// delete and writing custom modes need the book's key. Books sharing a method are told apart by
// their modes.
#include "MethodRegistry.h"
#include <functional>
#include <vector>

enum class TBookOp
{
    List,   // every entry of the variant, ordered
    Read,   // one entry; its provider takes the client's changes
    New,    // an empty entry stored and positioned as Read
    Delete, // the entry and the references of other tables to it
    Custom  // the book's own
};

// What a custom mode needs of the book's key.
constexpr int kReads = 0, kEdits = 1, kDeletes = 2;

struct TBookMode
{
    TBookMode(int M, TBookOp O, int V = 0, int W = kReads) : Mode(M), Op(O), Variant(V), Writes(W) {}
    int Mode;
    TBookOp Op;
    int Variant = 0;      // the value of the book's variant column
    int Writes = kReads;  // Custom: kEdits needs the key at Edit level, kDeletes at Delete level
};

struct TBookMethod
{
    const char *Method;
    const char *Table;
    const char *Key;      // nullptr: "fn_Edit"
    const char *Provider; // dspDop, dspSpisok, ...
    int IdArg = 0;
    int ModeArg = 1;
    const char *Columns;     // the entry's columns besides Id; the first is its caption
    const char *Order;       // list order
    const char *VariantColumn = nullptr; // kept apart by this column
    const char *RefColumns = nullptr;    // columns of other tables naming an entry ("Column" or "Table.Column")
    std::vector<TBookMode> Modes;
    std::function<QVariant(MethodContext &, const TBookMethod &, int Mode)> Custom;
    int ObjectArg = -1; // the argument naming the object whose rows these are; writes need it open
    // Fields that stand for columns of another name ("Caption=Cap,Ro=R0"); none when null.
    const char *Aliases = nullptr;
    // The statement that stores a new entry; null: the caption column set to ''.
    const char *NewInsert = nullptr;
};


// Registers the methods of Books (kept alive by the caller: static storage).
void RegisterBookTable(MethodRegistry &r, const std::vector<TBookMethod> &Books);
// Positions the provider of the book on the entry Id (its read mode's rows and changes).
void PositionBookEntry(MethodContext &c, const TBookMethod &b, int Mode, int Id);
// Runs a generic mode (list, read, new, delete) of the book, as its table row says.
QVariant RunBookOp(MethodContext &c, const TBookMethod &b, int Mode);
