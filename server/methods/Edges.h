#pragma once
// The network edges of the element methods: data-card rows of edges, the valves at pipe ends,
// the network graph the edges' node numbers form.
#include <QSet>
#include <QString>
#include <QVector>
#include <QVariantList>

class MethodContext;
class MethodRegistry;
class SqlDb;

class ProviderAccess;
// The element rows of object idObject stored in contour kontur, as DoQuery gives them: a row moves
// only into a contour the role may edit, its layer and network are ones of its object.
ProviderAccess ElementRowAccess(MethodContext &c, int idObject, int kontur);
// The contour an element is stored in; 0 when it is not stored.
int StoredKontur(SqlDb &db, int idObject, int id);
// A contour argument must be one of the object's contours (0: none) and editable for the user.
void CheckEditKontur(MethodContext &c, int idObject, int kontur);
// A new element's id of the object (one past the largest handed out or stored).
int NextElementId(SqlDb &db, int idObject);
// The same inside the caller's transaction.
int TakeElementId(SqlDb &db, int idObject);
// Ids as a compact JSON array.
QString IdsJson(const QVector<int> &ids);
// Type codes of the edge types, as an SQL list.
extern const QString EdgeTypeCodes;
bool IsEdgeTypeCode(int tip);
// DoQuery mode 4 of an edge: the card providers on the edge's rows (made by the save).
void PositionEdgeCards(MethodContext &c, int idObject, int id, int kontur);
// LoadSchem mode 15: the pipes with a valve at an end, with both ends' valve columns; the
// condition and parameters restrict the pipes (s.IdKontur ...).
void PositionPipeValves(MethodContext &c, const QString &provider, int idObject, const QString &konturFilter,
                        const QVariantList &konturParams);
// Ids of the node Start and of every edge and node of the network reachable from it, breadth
// first, not over the edge SkipEdge and not into the nodes of Stop (edges to them are listed);
// with a waste type above 0 only the waste routes of that type are gone along.
QVector<int> NetFromNode(SqlDb &db, int idObject, int idNetwork, int start, int skipEdge, const QSet<int> &stop = {},
                         int wasteType = 0);
// The element ids a source feeds as a compact JSON array: s > 0 its own part of the network (up
// to other sources), s < 0 the part of -s with the sources it feeds; [] for an unknown source.
QString SourcePart(SqlDb &db, int object, int network, int s);
// The same ids as a list, in the walk's order.
QVector<int> SourcePartIds(SqlDb &db, int object, int network, int s);
// Stat's condition on a row s of Schem: its object open to the role and its network one of the
// object's.
QString StatOpenSql(MethodContext &c);
// Stat mode 200's rows of the heating pipes s of `from` (joined there) that meet `where`, ordered
// by `order`: the fields `head`, then each pipe's owner, all-year mark, lines, diameters and
// lengths.
QString PipeVolumeRowsSql(const QString &head, const QString &from, const QString &where, const QString &order);
// The element rows of the object that match a condition on "s." columns (parameters: the object,
// then the condition's), with a consumer's address parts ("Cap", "ShortCap", "Number", "Block",
// "Structure") and customer number ("AbonNumber").
QString ElementRowsSql(const QString &condition);
// SchemViewMode(Group, var TypeInd, var IdNetwork, Mode, Text).
void RegisterViewModeMethods(MethodRegistry &r);
// GetUchPath(IdObject, IdNetwork, IdIstok, '', '', Points, Mode).
QVariant GetUchPath(MethodContext &c);
// Passport(var Id, var IdObject, var IdNetwork, var TypeInd) of an edge: its card rows (the
// method itself serves every element type, see ElemSchemMethods).
QVariant EdgePassport(MethodContext &c);
void RegisterEdgeMethods(MethodRegistry &r);
// The valve columns of both ends of pipes ("Tip", "Id", "NId" ... "KStepO") of object ? with the
// further condition where.
QString PipeValvesSql(const QString &where);
// Card rows and the valves in chambers at pipe ends of the demo network of an object.
void SeedDemoEdges(SqlDb &db, int idObject);
