#pragma once
// The report template as the report objects see it: its bands, the selected object with its edit
// frame, the object being drawn, the grid, the margins and the page, and the designer window
// that owns it. Every call to the owner is skipped without one.
#include "schemcore/SchemViewParams.h"
#include "print/StructElem.h"
#include "print/report/VLReportBand.h"
#include "print/report/VLReportDataSource.h"
#include <QDateTime>
#include <QJsonObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>

class TEditFrame;
class TReportObject;
class TReportObjectCreator;
class TReportPage;
class TReportTextObject;
class QImage;
using TArrayReportPages = std::vector<std::unique_ptr<TReportPage>>;

// What the template needs of the designer window.
class TReportShablonOwner
{
public:
    virtual ~TReportShablonOwner() = default;
    // The view of the drawing area (offsets and scale).
    virtual const TSchemViewParams &ViewParams() const = 0;
    // Draws the document again.
    virtual void RepaintView() = 0;
    // Shows the values of the entries in the inspector again.
    virtual void UpdatePropsFrame() = 0;
    // Fills the inspector with the active object's entries (the template's own without one).
    virtual void FillPropsFrame() = 0;
    // Sets the tool bars from the active object.
    virtual void UpdateComponents() = 0;
    // Shows a new structure tree (taken over).
    virtual void FillStructFrame(TStructElems Elems) = 0;
    // Selects the tree node of an object, or of several, without calling the template back.
    virtual void SelectStructNode(void *Obj) = 0;
    virtual void SelectStructNodes(const TObjectsArr &Objs) = 0;
    // The cursor of the drawing area.
    virtual void SetDrawCursor(Qt::CursorShape Shape) = 0;
    // The pop-up menu of an object (or of the paper, Obj none) at a window point.
    virtual void ShowPopupMenu(TReportObject *Obj, const QPoint &At) = 0;
};

// The multi-object selection (filled by the designer's selection commands).
class TReportGroup
{
public:
    int Count() const { return int(Objects.size()); }
    void Clear() { Objects.clear(); }
    std::vector<TReportObject *> Objects;
};

// A row of the template list: `ReportShablons` mode 1.
struct TReportNode
{
    int Id = 0;
    QString Caption;
    int IdUser = 0;
    bool IsGlobal = false;
};
// The templates the user may see, in server order; raises what the server raises.
std::vector<TReportNode> ReadReportShablons();

class TReportShablon
{
public:
    explicit TReportShablon(TReportShablonOwner *_Owner = nullptr);
    ~TReportShablon();
    TReportShablon(const TReportShablon &) = delete;
    TReportShablon &operator=(const TReportShablon &) = delete;

    // The owner's view; a view at natural size without an owner.
    const TSchemViewParams &ViewParams() const;
    // Asks the owner to draw again (not while painting is suspended).
    void Repaint();
    void BeginUpdate() { fCanPaint = false; }
    void EndUpdate();

    // The bands in layout order: report title, page title, each detail band, page footer, report
    // footer (child bands hang in their detail band).
    std::vector<TReportBand *> BandsInOrder() const;
    // A new band: a single kind when absent (else none), a detail band at the end, a child band
    // of the active detail or child band (else none). The new band is laid out, listed and
    // selected.
    TReportBand *CreateBand(TReportBandType _Type);
    int bandsCount() const { return int(bands.size()); }
    TReportBand *GetBand(int Index) const;
    // Every band and its child chain laid out top to bottom under 20-pixel caption strips,
    // 10 pixels apart, across the page's printable width.
    void UpdateBandsPositions();

    // The structure tree: one element per band with its objects (and child chain).
    TStructElems StructureElems();
    // Hands a new structure tree to the owner.
    void FillStructure();

    TReportObject *ActiveObject() const { return fActiveObject; }
    // Selects an object (none: nothing), making its edit frame and refreshing the owner's
    // panels; the creator and the group are left.
    void SetActiveObject(TReportObject *Obj);
    // Objects just loaded or pasted: one becomes the active object, several the group.
    void ActivateObjects(const std::vector<TReportObject *> &Objs);
    // The band or object under a design point (bands only with _OnlyBands); the last band laid
    // out is tested first.
    TReportObject *GetHitObject(const TRealPoint &_P, bool _OnlyBands);

    // A node chosen in the structure tree: the group emptied, Obj made active.
    void DoActiveObject(void *Obj);
    // Several nodes chosen in the structure tree: the band objects among them become the group.
    void SetGroupFromStructure(const TObjectsArr &Objs);
    // Deletes the active band object, the active band (after the user's yes) or the group's
    // objects; false when nothing was deleted.
    bool DeleteObject();
    // The active object moved within its band, or the active detail band among the bands, without
    // refilling the structure tree (it moves its own nodes); false when nothing moved.
    bool UpStructure();
    bool DownStructure();
    bool DoFirstStructure();
    bool DoLastStructure();
    // The same from the pop-up menus, the structure tree refilled when something moved.
    bool UpObject();
    bool DownObject();
    bool DoFirstObject();
    bool DoLastObject();

    // The active object placed on the page's printable area; nothing without one.
    void AlignObject(TVLAlignPosition Align);
    // The group's members lined up with, or sized as, the first member; nothing for fewer than two.
    void AlignGroup(TVLGroupAlign Align);
    // A text style command inside one update: the active object when it is a text, else every
    // text of the group; nothing else is touched.
    void UpdateTextObjects(const std::function<void(TReportTextObject &)> &Apply);
    // A frame or fill command inside one update: the active object, else every member of the
    // group, else (nothing selected) the template's own page through OnShablon.
    void UpdateObjects(const std::function<void(TReportObject &)> &Apply, const std::function<void()> &OnShablon);
    void UpdateFillColor(int Value);
    void UpdateFrame(TVLFrameType Frame);
    void UpdateFrameColor(int Value);
    // Pixels of the document.
    void UpdateFrameWidth(double Value);
    void UpdateLineType(int Value);
    void UpdateFontColor(int Value);

    // The designer's clipboard: the active band object, else the group's members, as
    // {"objects":[...]}; a band copies nothing.
    void CopyObjects();
    // The clipboard's objects added to a band and selected (one active, several the group);
    // nothing without a clipboard or a band.
    void PasteObjects(TReportBand *Band);
    bool HasClipBoard() const { return !fClipBoard.isEmpty(); }

    // Starts drawing new objects of a kind with the mouse.
    void StartCreateObject(TReportBandObjectType _Type);
    // Ends drawing new objects.
    void CancelCreateObject();
    TReportObjectCreator *ObjCreator() const { return fObjCreator.get(); }

    // The designer's mouse and key messages of the drawing area: to the object creator while
    // one is active, else to the edit frame and the active object; a press selects.
    void EventsHandler(TMessage &_Message);
    // The page, the printable area, the bands and, in the designer, the edit frame and creator.
    void Draw(const TSchemViewParams &_ViewParams);

    // Snaps a window point to the grid anchored at the left and top margins: false (point left)
    // when snapping is off or the step is not positive.
    bool AlignToGrid(int &X, int &Y) const;

    double PageClientWidth() const { return PageWidth - LeftMargin - RightMargin; }
    double PageClientHeight() const { return PageHeight - TopMargin - BottomMargin; }
    // Why a page of these sizes (all in millimetres or all in pixels) cannot be kept: margins
    // wider or higher than the page; empty when it can. Reading refuses such a template and the
    // page settings do not take a value that makes one.
    static QString PageRefusal(double Width, double Height, double Left, double Right, double Top, double Bottom);

    // --- Page settings: a new value lays the bands out and repaints ------------------------
    QString Caption() const { return fCaption; }
    void SetCaption(const QString &Value);
    int Orientation() const { return fOrientation; }
    // 0 portrait, 1 landscape: a change swaps the page width and height.
    void SetOrientation(int Value);
    void SetPageWidth(double Value);
    void SetPageHeight(double Value);
    void SetLeftMargin(double Value);
    void SetRightMargin(double Value);
    void SetTopMargin(double Value);
    void SetBottomMargin(double Value);
    double PageWidthMM() const { return PixToMM(PageWidth); }
    double PageHeightMM() const { return PixToMM(PageHeight); }
    double LeftMarginMM() const { return PixToMM(LeftMargin); }
    double RightMarginMM() const { return PixToMM(RightMargin); }
    double TopMarginMM() const { return PixToMM(TopMargin); }
    double BottomMarginMM() const { return PixToMM(BottomMargin); }
    void SetPageWidthMM(double Value) { SetPageWidth(MMToPix(Value)); }
    void SetPageHeightMM(double Value) { SetPageHeight(MMToPix(Value)); }
    void SetLeftMarginMM(double Value) { SetLeftMargin(MMToPix(Value)); }
    void SetRightMarginMM(double Value) { SetRightMargin(MMToPix(Value)); }
    void SetTopMarginMM(double Value) { SetTopMargin(MMToPix(Value)); }
    void SetBottomMarginMM(double Value) { SetBottomMargin(MMToPix(Value)); }
    void SetColor(int Value);
    double GridStepMM() const { return PixToMM(GridStep); }
    // A step below 1 mm is refused with a message.
    void SetGridStepMM(double Value);
    // The entries of the property inspector when nothing is selected.
    TElemProperties GetProperties();

    // --- Bands ---------------------------------------------------------------------------
    bool HasReportTitle() const { return bool(reportTitleBand); }
    bool HasReportFooter() const { return bool(reportFooterBand); }
    bool HasPageTitle() const { return bool(pageTitleBand); }
    bool HasPageFooter() const { return bool(pageFooterBand); }
    // A single band left absent, a detail band taken from the list, a child band from its chain.
    void DeleteBand(TReportBand *Band);
    // The active detail band one place on, one back, first, last; false when it cannot move.
    bool UpBand();
    bool DownBand();
    bool DoFirstBand();
    bool DoLastBand();
    // Bands, data sources, pages and the selection; page settings, caption and id stay.
    void ClearShablon();

    // --- Data sources and their values ------------------------------------------------------
    int dsCount() const { return int(dataSources.size()); }
    TReportDataSource *GetDataSource(int Index) const;
    // A new top-level source after an OK of the editor; none on cancel.
    TReportDataSource *CreateDataSource();
    // Appends a top-level source as it is.
    TReportDataSource *AddDataSource();
    void DeleteDataSource(TReportDataSource *DS);
    // By name in any letter case: the top-level sources, each followed by its children.
    TReportDataSource *FindDataSource(const QString &Name) const;
    // The field's value in a row of the named source; empty when there is no such source.
    QString GetValueFromDS(const TReportDSRow *DSRow, const QString &dsName, const QString &FieldName) const;
    // Fetches the rows of every source; false (with the reason shown) when a source cannot be
    // asked. Server failures propagate.
    bool FillDataSources();
    void ClearValues() { dsValues.Clear(); }

    // --- Storage -------------------------------------------------------------------------
    QString AsJSON() const;
    // Adds what the text holds; raises ETextError for a text that is not a JSON object.
    void FromJSON(const QString &JSONstr);
    // Reads a stored template ("Ошибка загрузки!" on failure, with the reader's reason under it
    // when the text was refused; what was read stays).
    void Load(int Id);
    // Stores the template; false when refused or failed (the message was shown).
    bool Save();
    // A template the program carries (":/reports/<Name>.json") under a caption; raises
    // ETextError when there is none.
    void LoadResource(const QString &Name, const QString &_Caption);
    // The band object of that caption, first in band order; none.
    TReportBandObject *FindObject(const QString &Name) const;

    // --- Generation, preview, printing, export -----------------------------------------------
    int pagesCount() const { return int(pages.size()); }
    TReportPage *GetPage(int Index) const;
    void BuildPages();
    void ClearPages();
    // Fetches, builds and shows the preview window; pages and values are freed afterwards.
    void Preview();
    // The pages one below the other on the view's canvas.
    void DrawPreview(const TSchemViewParams &_ViewParams);
    // Page I at natural size.
    QImage ShablonToBmp(int I) const;
    // The print dialog, then the pages chosen.
    void Print();
    void ExportToPDF();
    void ExportToWord();
    void ExportToHtml();

    int fId = 0;
    bool IsGlobal = false;
    TArrayReportDataSource dataSources;
    TReportDSValues dsValues;
    TArrayReportPages pages;
    QDateTime PrintTime;

    TReportShablonOwner *owner;
    std::unique_ptr<TEditFrame> EditFrame;
    TReportGroup Group;
    bool isAlignGrid = false;
    bool IsGrid = true;
    double GridStep;
    double LeftMargin, TopMargin, RightMargin, BottomMargin;
    double PageWidth, PageHeight;
    int Color = 0xFFFFFF;
    TBlockFrame Frame;

    std::unique_ptr<TReportBand> reportTitleBand, reportFooterBand, pageTitleBand, pageFooterBand;
    std::vector<std::unique_ptr<TReportBand>> bands;

private:
    bool SetPageValue(double &Field, double Value);
    bool MoveActiveBand(int To);
    enum class TStructMove { Up, Down, First, Last };
    bool MoveActive(TStructMove How);
    QString fCaption;
    int fOrientation = 0;
    TReportObject *fActiveObject = nullptr;
    std::unique_ptr<TReportObjectCreator> fObjCreator;
    bool fCanPaint = true;
    QJsonObject fClipBoard;
    // The group's last drag point (design units).
    TRealPoint fGroupLast;
    // The group's own handling of mouse and keys.
    void GroupEvents(TMessage &_Message);
    // The tree's selection and the tool bars follow the group.
    void GroupChanged();
};
