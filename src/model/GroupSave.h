#pragma once
// Group save of elements: several elements whose geometry changed together go to the server in
// one call, SaveElements, as one JSON document {"Elems": [...]} with one object per element (its
// id, type code, origin in the storage system, rectangle in the view's system, figures, line
// width, styles and colours).
#include "model/FixedObject.h"
#include <QJsonObject>
#include <QString>

// The object of one element in the document; raises what reading the element raises.
QJsonObject ElemToJSON(const TSchemObject &Obj);
// The document for the edges of a dependent list, as text (an entry without an edge adds
// nothing); empty, after the message "Ошибка подготовки данных для сохранения! Необходимо
// перезагрузить комплекс!", when it cannot be built.
QString DependsToJSON(const TDependsArr &Depends);
// The document of every array's operation set, as text; empty for an empty set. Raises what
// reading an element raises.
QString OperationSetToJSON();
// Sends a document (cdsDop closed first; Text by reference): the server's answer, 0 for success
// (-1 for an answer that is no number). Raises what the call raises.
int SaveElements(QString &Text);
