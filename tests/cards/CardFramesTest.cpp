// The frames of the cards: user parameters (list splitting, shown texts, typed values, the
// values document, access) and documents (tree, transfer, previews, kinds, access, limits), and
// the common card's printout.
#include "CardKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "cards/common/CardPrint.h"
#include "cards/common/DocPictures.h"
#include "cards/common/EditImageCatForm.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/NewPassImageForm.h"
#include "cards/common/PassImagesFrame.h"
#include "cards/common/ViewImageForm.h"
#include "platform/CellEditors.h"
#include "platform/TreeGrid.h"
#include "print/PageOutput.h"
#include "print/report/VLReportShablon.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <iostream>

namespace {

using CardFrames = CardFixture;

// A temporary locale for a scope.
struct TLocaleScope
{
    // The default locale is what a QLocale made without arguments takes up, so this reaches number
    // texts built anywhere in the process while the scope lives.
    explicit TLocaleScope(const QLocale &L) { QLocale::setDefault(L); }
    // The scope ends in Russian whatever was the default before it, because other tests here
    // expect texts such as "1250,5" with a decimal comma.
    ~TLocaleScope() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};

TEST(ParamLists, ListValuesSplitLikeDelimitedText)
{
    // Spaces and '#' part the items, and blanks around a '#' belong to it: "  a  #  b " gives two
    // items, not more. A leading, trailing or doubled '#' leaves an empty item, while a trailing
    // blank does not. Bars quote an item, so "|x # y|" stays whole, and a doubled bar inside the
    // quotes stands for one bar: "|a||b|" gives "a|b".
    struct Case
    {
        const char *text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a#b#c", {"a", "b", "c"}},
        {"Жилой#Общественный#|Промышленный объект|", {"Жилой", "Общественный", "Промышленный объект"}},
        {"два слова", {"два", "слова"}},
        {"a#", {"a", ""}},
        {"#a", {"", "a"}},
        {"a##b", {"a", "", "b"}},
        {"|x # y|#z", {"x # y", "z"}},
        {"|a||b|", {"a|b"}},
        {"  a  #  b ", {"a", "b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TParamNode p;
        // The kind has to be set before GetStrValues, since the splitting depends on it; the node
        // at the end of this test keeps its default kind and gets no items from "a#b".
        p.aType = dptList;
        p.GetStrValues(QString::fromUtf8(c.text));
        EXPECT_EQ(p.strValues, c.items);
    }
    TParamNode text;
    text.GetStrValues(QStringLiteral("a#b"));
    EXPECT_TRUE(text.strValues.isEmpty()) << "only lists have items";
}

TEST(ParamLists, ShownTextsOfTheFiveKindsInBothLocales)
{
    // One number carries four of the kinds. A date counts days from 30.12.1899, so 45000 is
    // 15.03.2023, the fraction .75 is a time of day that is not shown, and zero or less shows
    // nothing. Only a positive flag reads "Да". A list rounds to a zero-based index, so 1.6
    // becomes 2 and shows "в", while -1 and 3 fall outside the three items and show nothing.
    struct Case
    {
        TDopParamType type;
        double n;
        const char *s;
        const char *ru, *c;
    } cases[] = {
        {dptStr, 0, "Петров", "Петров", "Петров"},
        {dptNumber, 1250.5, "", "1250,5", "1250.5"},
        {dptNumber, 1234567.125, "", "1234567,125", "1234567.125"},
        {dptNumber, 0, "", "0", "0"},
        {dptDate, 45000, "", "15.03.2023", "15.03.2023"},
        {dptDate, 45000.75, "", "15.03.2023", "15.03.2023"},
        {dptDate, 0, "", "", ""},
        {dptDate, -3, "", "", ""},
        {dptBoolean, 1, "", "Да", "Да"},
        {dptBoolean, 0, "", "Нет", "Нет"},
        {dptBoolean, -1, "", "Нет", "Нет"},
        {dptList, 1, "", "б", "б"},
        {dptList, 1.6, "", "в", "в"},
        {dptList, -1, "", "", ""},
        {dptList, 3, "", "", ""},
    };
    for (const bool russian : {true, false}) {
        // Made anew on each pass, so Russian is back in force before the next locale is set. Only
        // the two fractional numbers differ between the expected columns; dates and flags must not
        // follow the locale.
        TLocaleScope locale(russian ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c());
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(int(c.type)) + " " + std::to_string(c.n) + (russian ? " ru" : " C"));
            TParamNode p;
            p.aType = c.type;
            p.nValue = c.n;
            p.sValue = QString::fromUtf8(c.s);
            // Every kind is given the item string, which proves that the other four kinds ignore
            // it when their text is made.
            p.GetStrValues(QStringLiteral("а#б#в"));
            EXPECT_EQ(p.ValueText(), QString::fromUtf8(russian ? c.ru : c.c));
        }
    }
}

// The consumer with the demo's parameters, its card open on "Пользовательские".
struct ParamsCard
{
    TCommonElemCard *card;
    TTreeGrid *grid;
    // The delegate of the value column. Tests hand it finished editor values, which exercises the
    // conversion without opening an editor on screen.
    TCellEditorDelegate *editors;
    // Looks a row up by the caption in column 0 and returns the first match, or null when there is
    // none.
    TTreeNode *Row(const char *Caption)
    {
        for (TTreeNode *n : grid->Nodes())
            if (grid->Text(n, 0) == QString::fromUtf8(Caption))
                return n;
        return nullptr;
    }
    // Takes the path of an editor that has just been closed on column 1. The caption must name an
    // existing row, because the result of Row is passed on as it is.
    void Typed(const char *Caption, const TCellEditor &Cell) { editors->OnEditorValue(Row(Caption), 1, Cell); }
};

TEST_F(CardFrames, TypedValuesAreKeptOrClampedAndTheDocumentHoldsEveryRow)
{
    // The lowest id is taken so that the test works with the same consumer on each run, without a
    // number written into the code.
    const int potr = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt();
    TCommonElemCard *card = OpenCard(Man().Objects(obPotr)->Find(potr));
    card->PageControl->setCurrentWidget(card->ElemDopParamsFrame1);
    ParamsCard p{card, card->ElemDopParamsFrame1->ParamsVST,
                 dynamic_cast<TCellEditorDelegate *>(card->ElemDopParamsFrame1->ParamsVST->itemDelegateForColumn(1))};
    // The cast gives null if the column has some other delegate, and the helper uses the pointer
    // without looking, so the test has to stop here in that case.
    ASSERT_NE(p.editors, nullptr);
    ASSERT_EQ(p.grid->TopCount(), 5);
    EXPECT_EQ(p.grid->Text(p.Row("Площадь, м2"), 1), QStringLiteral("1250,5"));
    // A number that does not convert keeps the value it had; one that does is taken.
    for (const char *bad : {"-", "1-2", ",,"}) {
        TCellEditor e;
        e.Kind = TCellEditorKind::Number;
        e.Text = QString::fromUtf8(bad);
        p.Typed("Площадь, м2", e);
        EXPECT_EQ(p.grid->Text(p.Row("Площадь, м2"), 1), QStringLiteral("1250,5")) << bad;
    }
    TCellEditor number;
    number.Kind = TCellEditorKind::Number;
    // The comma is the decimal sign of the Russian default locale. The same value is looked for
    // further down with a point, both in the document and in the database.
    number.Text = QStringLiteral("-7,25");
    p.Typed("Площадь, м2", number);
    // A date on or before 01.01.1901 becomes that day.
    TCellEditor date;
    date.Kind = TCellEditorKind::Date;
    date.Date = QDate(1850, 6, 1);
    p.Typed("Дата обследования", date);
    EXPECT_EQ(p.grid->Text(p.Row("Дата обследования"), 1), QStringLiteral("01.01.1901"));
    TCellEditor list;
    list.Kind = TCellEditorKind::List;
    // Index -1 means that no item is chosen. The row then shows an empty text, but the document
    // still carries it as -1.0.
    list.Index = -1;
    p.Typed("Категория", list);
    EXPECT_EQ(p.grid->Text(p.Row("Категория"), 1), QString());
    // The document of mode 5, read by python3's json.
    QString doc;
    srv.Run([&doc](ServerEngine &e) {
        // The real method is fetched before it is replaced. The wrapper copies argument 2 when
        // argument 3 is mode 5 and then calls the real body, so the save truly happens and the
        // query on the stored value below has something to find.
        ServerMethod body = e.Methods().Find(QStringLiteral("DopParams"))->method;
        e.Methods().Replace(QStringLiteral("DopParams"), [&doc, body](MethodContext &c) {
            if (c.Int(3) == 5)
                doc = c.Str(2);
            return body(c);
        });
    });
    ASSERT_TRUE(card->SaveData());
    ASSERT_FALSE(doc.isEmpty());
    // A separate JSON reader checks the document, so a mistake shared by the program's own writer
    // and reader would not pass. It prints one line for each row: the id, the number as a float,
    // the text and the sorted key names.
    const auto py = RunExternalToolFull(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import json,sys\nd=json.load(sys.stdin)\nfor r in d['Params']:\n"
                                              "  print(r['Id'], repr(float(r['nValue'])), r['sValue'], sorted(r.keys()))")},
        doc);
    ASSERT_TRUE(py.has_value()) << "python3 is needed";
    // Trimming removes the final line break, which would otherwise split off an empty sixth line
    // and upset the count.
    const QStringList lines = py->Out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << py->Out.toStdString() << py->Err.toStdString();
    // The sorted key list closes the line, so a missing key and an extra one both fail.
    for (const QString &l : lines)
        EXPECT_TRUE(l.endsWith(QStringLiteral("['Id', 'nValue', 'sValue']"))) << l.toStdString();
    // The blanks on both sides make this match a whole field; without them a value such as -7.255
    // would pass too.
    EXPECT_TRUE(py->Out.contains(QStringLiteral(" -7.25 "))) << py->Out.toStdString();
    // The clamped date in days: 30.12.1899 to 01.01.1900 is 2, and 1900 has 365 days, so the field
    // reads 367.0.
    EXPECT_TRUE(py->Out.contains(QStringLiteral(" %1.0 ").arg(QDate(1899, 12, 30).daysTo(QDate(1901, 1, 1))))) << py->Out.toStdString();
    EXPECT_TRUE(py->Out.contains(QStringLiteral(" -1.0 "))) << py->Out.toStdString();
    // In the values table Id is the element and IdParam the parameter, so the join finds this
    // consumer's row by the parameter's caption.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT nValue FROM DopParamsValues v JOIN DopParams p ON p.Id = v.IdParam WHERE v.IdObject = 1 "
                                    "AND v.Id = ? AND p.Cap = 'Площадь, м2'"),
                     {potr})
                  .toDouble(),
              -7.25);
    // The report's cursor reads the rows as shown.
    TElemDopParamsFrame *f = card->ElemDopParamsFrame1;
    QStringList rows;
    // The frame serves as a cursor: First goes to the first row, Next moves on and CheckEof ends
    // the walk. Once past the end, GetValue gives an invalid QVariant instead of repeating the
    // last row.
    for (f->First(); !f->CheckEof(); f->Next())
        rows << f->GetValue(QStringLiteral("Param")).toString() + QLatin1Char('=') + f->GetValue(QStringLiteral("Value")).toString();
    EXPECT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows.contains(QStringLiteral("Дата обследования=01.01.1901"))) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f->GetValue(QStringLiteral("Param")).isValid()) << "past the last row";
}

TEST_F(CardFrames, NoRowsNoChangeOrReadOnlySendNothing)
{
    // A chamber's type has no parameters: nothing is sent.
    TCommonElemCard *tk = OpenCard(Elem(obTKam, QStringLiteral("ТК-2")));
    tk->MakePage(tk->ElemDopParamsFrame1);
    EXPECT_EQ(tk->ElemDopParamsFrame1->ParamsVST->TopCount(), 0);
    // The result is dropped on purpose: reading the log starts it afresh, so the next read holds
    // just the calls made by SaveData.
    Log();
    ASSERT_TRUE(tk->SaveData());
    // A log entry is the method's name followed by its mode, and mode 5 is the one that carries
    // the edited values.
    EXPECT_FALSE(Log().contains(QStringLiteral("DopParams 5")));
    // A consumer's untouched values are not sent either.
    const int potr = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt();
    TCommonElemCard *card = OpenCard(Man().Objects(obPotr)->Find(potr));
    Log();
    ASSERT_TRUE(card->SaveData());
    // Comparing the whole list is stricter than looking for one entry: saving an untouched card
    // must cost a single server call.
    EXPECT_EQ(Log(), QStringList{QStringLiteral("Passport")});
    // Level 1: shown, not editable.
    TElemDopParamsFrame *f = card->ElemDopParamsFrame1;
    f->InitFrame(potr, 1);
    EXPECT_TRUE(f->isVisibleTo(card));
    EXPECT_EQ(f->ParamsVST->TopCount(), 5);
    // The rows are all there at this level, so it is the attempt to start an editor that has to be
    // refused, not the loading.
    EXPECT_FALSE(f->ParamsVST->EditNode(f->ParamsVST->TopNode(0), 1));
    f->InitFrame(potr, 0);
    EXPECT_FALSE(f->isVisibleTo(card));
}

// A file of the test's folder with those bytes.
QString WriteFile(const QTemporaryDir &Dir, const QString &Name, const QByteArray &Bytes)
{
    // Returns the full path, ready to be given to a dialog or a command line tool. A file of the
    // same name in that folder is overwritten.
    const QString path = Dir.filePath(Name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Bytes);
    return path;
}

TEST_F(CardFrames, DocumentsGoUpAndComeDownByteForByteWithTheirPreviews)
{
    const int tk2 = ElemId("ТК-2");
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-2")));
    TPassImagesFrame *frame = card->PassImagesFrame1;
    QTemporaryDir dir;
    // A BMP of 3 x 2 pixels and a PDF-like file of bytes of every value.
    QImage small(3, 2, QImage::Format_RGB32);
    small.fill(QColor(10, 200, 30));
    QByteArray bmp;
    {
        // The buffer lives in its own block, so it is finished with the byte array before the
        // array is written to disk.
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        small.save(&b, "BMP");
    }
    QByteArray pdfBytes;
    // Since 7 shares no factor with 256, every run of 256 bytes holds each byte value once, zeros
    // and line ends included. A step that treats the content as text would damage it, and 70000
    // bytes also exceed what a 16-bit length can count.
    for (int i = 0; i < 70000; ++i)
        pdfBytes.append(char(i * 7 % 256));
    const QString bmpPath = WriteFile(dir, QStringLiteral("a.bmp"), bmp), pdfPath = WriteFile(dir, QStringLiteral("b.pdf"), pdfBytes);
    const auto saved = ChooseFile;
    QString chosen;
    // The file chooser is a replaceable function, so no real dialog opens. The lambda reads the
    // variable by reference: assigning a path to it decides what the next click on the open button
    // gets.
    ChooseFile = [&](QWidget *, const QString &, const QString &, bool) { return chosen; };
    for (const QString &path : {bmpPath, pdfPath}) {
        chosen = path;
        TNewPassImageForm dlg(frame);
        // The element's id is set before the form is shown and ends up as IdElem of the stored
        // row, by which the preview is fetched below.
        dlg.id2d = tk2;
        dlg.FormShow();
        dlg.OpenFileBtnClick();
        dlg.CaptionEdit->setText(QFileInfo(path).fileName());
        EXPECT_TRUE(dlg.OkBtnClick());
    }
    frame->LoadImages();
    EXPECT_EQ(frame->ImagesVST->TopCount(), 2);
    // The preview is a 70 x 70 BMP (identify).
    const QByteArray preview = Scalar(QStringLiteral("SELECT PreviewImg FROM PassImages WHERE IdObject = 1 AND IdElem = ? AND PicExt = '.bmp'"),
                                      {tk2}).toByteArray();
    const QString previewPath = WriteFile(dir, QStringLiteral("preview.bmp"), preview);
    // Without the tool this check is left out and the test goes on. Only the start of the format
    // name is compared, as the tool may add a version to it, while the size must be exactly 70 by
    // 70 although the source had 3 by 2 pixels.
    if (auto id = RunExternalToolFull(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), previewPath}))
        EXPECT_TRUE(id->Out.trimmed().startsWith(QStringLiteral("BMP")) && id->Out.trimmed().endsWith(QStringLiteral(" 70 70")))
            << id->Out.toStdString() << id->Err.toStdString();
    // The PDF saved to disk under a safe name is the file sent (cmp).
    const QString out = dir.filePath(QStringLiteral("back.pdf"));
    QString proposed;
    // This replacement plays the save dialog: it notes the name offered to the user and answers
    // with a path in the test's folder.
    ChooseFile = [&](QWidget *, const QString &, const QString &Proposed, bool) {
        proposed = Proposed;
        return out;
    };
    // The document is found by its extension, so the test does not depend on the order in which
    // the two rows are listed.
    for (TTreeNode *n : frame->ImagesVST->Nodes())
        if (n->DataAs<TPassImageNode>()->PicExt == QLatin1String(".pdf"))
            frame->ImagesVST->SetFocusedNode(n);
    ASSERT_TRUE(frame->OpenImageBtn->isVisibleTo(frame));
    EXPECT_EQ(frame->OpenImageBtn->toolTip(), QStringLiteral("Сохранить выбранный файл на диск для последующего просмотра"));
    frame->OpenImageBtnClick();
    ChooseFile = saved;
    // The caption was set to "b.pdf" above, and the stored extension is added to the caption
    // without checking whether it is already there.
    EXPECT_EQ(proposed, QStringLiteral("b.pdf.pdf"));
    // The exit code of cmp is 0 only when both files have the same bytes and the same length.
    if (auto cmp = RunExternalToolFull(QStringLiteral("cmp"), {pdfPath, out}))
        EXPECT_EQ(cmp->ExitCode, 0) << cmp->Out.toStdString();
    // The focus comes back to the same row after a reload.
    const int focusedId = frame->Focused()->Id;
    frame->LoadImages();
    ASSERT_NE(frame->Focused(), nullptr);
    EXPECT_EQ(frame->Focused()->Id, focusedId);
}

TEST_F(CardFrames, TheTreePlacesDocumentsUnderTheirCategoriesOnly)
{
    const int tk2 = ElemId("ТК-2");
    // Category 101 with subcategory 102; document 101 (same id as the category) in 101;
    // document 102 in a category the element lacks; document 103 in 102.
    srv.Exec(QStringLiteral("INSERT INTO PassImageCats (IdObject, Id, IdElem, IdFrom, Caption) VALUES (1, 101, ?, 0, 'Фото'), "
                            "(1, 102, ?, 101, 'Зима')"),
             {tk2, tk2});
    // The ids clash with the category ids on purpose. If parents were looked up by id alone,
    // "Снег" in category 102 could land under document 102 "Сирота" instead of under "Зима".
    srv.Exec(QStringLiteral("INSERT INTO PassImages (IdObject, Id, IdElem, IdCat, Caption, PicExt) VALUES (1, 101, ?, 101, 'Один', '.jpg'), "
                            "(1, 102, ?, 77, 'Сирота', '.jpg'), (1, 103, ?, 102, 'Снег', '.jpg')"),
             {tk2, tk2, tk2});
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-2")));
    card->PageControl->setCurrentWidget(card->PassImagesFrame1);
    TTreeGrid *t = card->PassImagesFrame1->ImagesVST;
    QStringList shape;
    // One dash for each level below the top, then the caption, so a single list shows both order
    // and depth.
    for (TTreeNode *n : t->Nodes())
        shape << QStringLiteral("%1%2").arg(QString(n->Level(), QLatin1Char('-')), t->Text(n, 1));
    // Within a category its subcategories come before its own documents. A document whose category
    // is not found is kept at the top level, so it stays reachable.
    EXPECT_EQ(shape, (QStringList{"Фото", "-Зима", "--Снег", "-Один", "Сирота"})) << shape.join(QLatin1Char('|')).toStdString();
    // Category rows are 18 pixels high, document rows 90 (their previews are 70).
    t->resize(500, 600);
    // Row rectangles are known only for rows laid out in the visible area. The five rows need 2 x
    // 18 + 3 x 90 = 306 pixels, which fits the height of 600 without scrolling.
    t->show();
    for (TTreeNode *n : t->Nodes()) {
        const bool cat = n->DataAs<TPassImageNode>()->IsCat;
        EXPECT_EQ(t->visualRect(t->IndexOf(n, 1)).height(), cat ? 18 : 90) << t->Text(n, 1).toStdString();
    }
}

TEST_F(CardFrames, TheCardPrintoutsStayOutOfTheReportList)
{
    // Without at least one template bound to a form, the check that such templates are not listed
    // would pass for no reason.
    ASSERT_GT(Scalar(QStringLiteral("SELECT COUNT(*) FROM ReportShablons WHERE FormName <> ''")).toInt(), 0);
    TClientDataSet &ds = DM->cdsDop;
    // This data set is shared through the data module, so it is closed before each request and
    // again after reading. The server call prepares the data and Open makes it readable.
    ds.Close();
    DM->AppServer(QStringLiteral("ReportShablons"), {0, 1});
    ds.Open();
    QStringList listed;
    for (ds.First(); !ds.Eof(); ds.Next())
        listed << ds.FieldByName("Caption").AsString();
    ds.Close();
    for (const QString &c : listed)
        EXPECT_FALSE(c.startsWith(QStringLiteral("Паспорт элемента"))) << c.toStdString();
    // A template of one's own is listed.
    srv.Exec(QStringLiteral("INSERT INTO ReportShablons (Caption, IsGlobal, IdUser, Params) VALUES ('Свой отчет', 0, 1, '')"));
    DM->AppServer(QStringLiteral("ReportShablons"), {0, 1});
    ds.Open();
    bool own = false;
    // The flag collects over all rows, so the position of the new template in the list does not
    // matter.
    for (ds.First(); !ds.Eof(); ds.Next())
        own = own || ds.FieldByName("Caption").AsString() == QStringLiteral("Свой отчет");
    ds.Close();
    EXPECT_TRUE(own);
}

TEST_F(CardFrames, KindsLevelsAndLimitsOfDocuments)
{
    const int tk2 = ElemId("ТК-2");
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-2")));
    TPassImagesFrame *frame = card->PassImagesFrame1;
    // Levels: 0 hides the frame, 1 leaves viewing, 2 every button.
    struct Level
    {
        int acc;
        bool frame, add;
    } levels[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const Level &l : levels) {
        // The same frame is set up again for each level, so going from 0 to 2 also proves that
        // hidden parts come back.
        frame->InitImagesFrame(tk2, l.acc);
        EXPECT_EQ(frame->isVisibleTo(card), l.frame) << l.acc;
        EXPECT_EQ(frame->AddImgBtn->isVisibleTo(frame), l.add) << l.acc;
        EXPECT_EQ(frame->DelImageBtn->isVisibleTo(frame), l.add) << l.acc;
    }
    QTemporaryDir dir;
    const auto saved = ChooseFile;
    QString chosen;
    ChooseFile = [&](QWidget *, const QString &, const QString &, bool) { return chosen; };
    // One dialog serves all the attempts below, so each of them also shows that the refusal before
    // it left the dialog usable.
    TNewPassImageForm dlg(frame);
    dlg.id2d = tk2;
    dlg.FormShow();
    // An unknown kind.
    chosen = WriteFile(dir, QStringLiteral("a.xyz"), "xyz");
    talk.Clear();
    dlg.OpenFileBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Данный формат не поддерживается!")});
    // The path stays empty after a refusal, and that is why the OK button next reports that no
    // file is chosen.
    EXPECT_TRUE(dlg.FilePathEdit->text().isEmpty());
    talk.Clear();
    EXPECT_FALSE(dlg.OkBtnClick());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не выбран файл с изображением!")});
    // A file over the limit is refused before it is read (a sparse file).
    chosen = dir.filePath(QStringLiteral("big.jpg"));
    {
        QFile big(chosen);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Resizing extends the file without writing its content, so one byte over the limit costs
        // hardly any time. The block closes the file before the dialog looks at it.
        ASSERT_TRUE(big.resize(MaxDocumentBytes + 1));
    }
    talk.Clear();
    dlg.OpenFileBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Файл слишком велик для передачи (не более 60 МБ)")});
    // The limit has to stay below 67108864 bytes; anyone raising it will meet this check.
    EXPECT_LT(MaxDocumentBytes, 64ll * 1024 * 1024);
    // The server stores nothing: the dialog stays.
    srv.Run([](ServerEngine &e) {
        // Only calls with 4 as argument 4 are answered with 0, which the dialog takes as not
        // stored. Other calls still reach the real method.
        ServerMethod body = e.Methods().Find(QStringLiteral("Images"))->method;
        e.Methods().Replace(QStringLiteral("Images"), [body](MethodContext &c) { return c.Int(4) == 4 ? QVariant(0) : body(c); });
    });
    // The content is no JPEG, yet the dialog goes on to send it: the extension decides here, not
    // the bytes.
    chosen = WriteFile(dir, QStringLiteral("ok.jpg"), "not really a jpeg");
    dlg.OpenFileBtnClick();
    // Cleared after the file is opened, so that only messages from the OK button are compared.
    talk.Clear();
    EXPECT_FALSE(dlg.OkBtnClick());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Документ не сохранен на сервере!")});
    ChooseFile = saved;
    // Safe names.
    EXPECT_EQ(DocSaveName(QStringLiteral("../../etc/passwd"), QStringLiteral(".pdf")), QStringLiteral("____etc_passwd.pdf"));
    EXPECT_EQ(DocSaveName(QStringLiteral(".."), QStringLiteral(".pdf")), QStringLiteral("_.pdf"));
    EXPECT_EQ(DocSaveName(QString(), QStringLiteral(".pdf")), QStringLiteral("Документ.pdf"));
}

TEST_F(CardFrames, CategoriesAreMadeRenamedAndDeleted)
{
    const int tk2 = ElemId("ТК-2");
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-2")));
    TPassImagesFrame *f = card->PassImagesFrame1;
    // Reads the tree anew at each call, so every check sees the state after the latest button.
    auto shape = [f] {
        QStringList out;
        for (TTreeNode *n : f->ImagesVST->Nodes())
            out << QString(n->Level(), QLatin1Char('-')) + f->ImagesVST->Text(n, 1);
        return out;
    };
    {
        // The driver has to exist before the button is clicked, because the click does not return
        // until the modal dialog is closed. Its block ends it before the next dialog gets a driver
        // of its own.
        ModalDriver d([](QWidget *w) {
            auto *dlg = dynamic_cast<TEditImageCatForm *>(w);
            // A window of another kind is closed at once; left open, it would block the test for
            // good.
            if (!dlg) {
                w->close();
                return;
            }
            // A name of blanks counts as empty: the dialog warns and stays open, so the second try
            // with a real name goes through the same window. Exactly one message is expected
            // afterwards.
            dlg->CaptionEdit->setText(QStringLiteral("  "));
            dlg->btnOkClick();
            dlg->CaptionEdit->setText(QStringLiteral("Фото"));
            dlg->btnOkClick();
        });
        talk.Clear();
        f->NewCatBtnClick();
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Укажите наименование!")});
    }
    ASSERT_EQ(shape(), QStringList{QStringLiteral("Фото")});
    // The new subcategory goes under the focused category, so the focus must be set before the
    // button is clicked.
    f->ImagesVST->SetFocusedNode(f->ImagesVST->TopNode(0));
    {
        ModalDriver d([](QWidget *w) {
            if (auto *dlg = dynamic_cast<TEditImageCatForm *>(w)) {
                dlg->CaptionEdit->setText(QStringLiteral("Зима"));
                dlg->btnOkClick();
            } else {
                w->close();
            }
        });
        f->NewSubCatBtnClick();
    }
    EXPECT_EQ(shape(), (QStringList{QStringLiteral("Фото"), QStringLiteral("-Зима")}));
    // Renamed in place; the server has the new name.
    f->ImagesVST->SetFocusedNode(f->ImagesVST->TopNode(0));
    {
        ModalDriver d([](QWidget *w) {
            if (auto *dlg = dynamic_cast<TEditImageCatForm *>(w)) {
                // Editing starts from the current name, whereas the two dialogs above were for new
                // categories.
                EXPECT_EQ(dlg->CaptionEdit->text(), QStringLiteral("Фото"));
                dlg->CaptionEdit->setText(QStringLiteral("Фото лета"));
                dlg->btnOkClick();
            } else {
                w->close();
            }
        });
        f->EditImageBtnClick();
    }
    EXPECT_EQ(f->ImagesVST->Text(f->ImagesVST->TopNode(0), 1), QStringLiteral("Фото лета"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PassImageCats WHERE IdObject = 1 AND IdElem = ? AND Caption = 'Фото лета'"), {tk2}).toInt(), 1);
    // Deleted after "Да": its subcategory moves up.
    f->ImagesVST->SetFocusedNode(f->ImagesVST->TopNode(0));
    // The answer is queued before the click, since the question is asked and answered inside it.
    talk.Answers = {true};
    f->DelImageBtnClick();
    EXPECT_EQ(talk.Questions.last(), QStringLiteral("Удаление текущего изображения/категории! Продолжить?"));
    // The missing dash shows that the former subcategory now stands at the top level instead of
    // being deleted with its parent.
    EXPECT_EQ(shape(), QStringList{QStringLiteral("Зима")});
}

TEST_F(CardFrames, AStoredPictureThatDoesNotDecodeIsToldAndAGoodOneShown)
{
    const int tk2 = ElemId("ТК-2");
    // Width and height differ, so swapping them would be noticed in the size check at the end.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray jpg;
    {
        QBuffer b(&jpg);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPG");
    }
    // Both rows carry the extension .jpg, but the first holds four bytes that are no picture.
    // Reading the extension alone cannot tell them apart; decoding does.
    srv.Exec(QStringLiteral("INSERT INTO PassImages (IdObject, Id, IdElem, IdCat, Caption, PicExt, FileData) VALUES "
                            "(1, 201, ?, 0, 'Битый', '.jpg', x'00010203'), (1, 202, ?, 0, 'Целый', '.jpg', ?)"),
             {tk2, tk2, jpg});
    TViewImageForm bad(nullptr);
    // The id must be set before LoadImage, which fetches the document by it.
    bad.Id = 201;
    talk.Clear();
    bad.LoadImage();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не удалось прочитать изображение")});
    TViewImageForm good(nullptr);
    good.Id = 202;
    talk.Clear();
    good.LoadImage();
    EXPECT_TRUE(talk.Boxes.isEmpty());
    EXPECT_EQ(QSize(good.aWidth, good.aHeight), QSize(40, 30));
}

TEST(DocPictures, KindsAndDrawings)
{
    // The extension is matched without regard to case, and ".hpgl2" belongs to the same kind as
    // other plotter files. An extension with no kind gives None.
    EXPECT_EQ(DocKindOf(QStringLiteral(".JPG")), TDocKind::Jpeg);
    EXPECT_EQ(DocKindOf(QStringLiteral(".hpgl2")), TDocKind::Hpgl);
    EXPECT_EQ(DocKindOf(QStringLiteral(".dwg")), TDocKind::Dwg);
    EXPECT_EQ(DocKindOf(QStringLiteral(".doc")), TDocKind::None);
    bool read = true;
    // DWG and CGM: no reader, no picture, the stock CAD preview.
    EXPECT_TRUE(DocPicture("AC1015", QStringLiteral(".dwg"), QSize(50, 50), read).isNull());
    // Decoding the preview proves that it is a valid BMP. Two single pixels, one well inside and
    // one near the corner, are then compared with the stock picture.
    const QImage preview = QImage::fromData(DocPreviewBmp("AC1015", QStringLiteral(".dwg")), "BMP");
    ASSERT_EQ(preview.size(), QSize(70, 70));
    EXPECT_EQ(preview.pixel(30, 44), StockCadImage().pixel(30, 44));
    EXPECT_EQ(preview.pixel(2, 2), StockCadImage().pixel(2, 2));
    // An undecodable JPEG.
    DocPicture("not a jpeg", QStringLiteral(".jpg"), QSize(), read);
    EXPECT_FALSE(read);
    // A DXF made by ezdxf: a diagonal line drawn across the picture.
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("line.dxf"));
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"), QStringLiteral("import ezdxf,sys\nd=ezdxf.new('R2000')\n"
                                                                              "d.modelspace().add_line((0,0),(100,100))\nd.saveas(sys.argv[1])"),
                                         dxf});
    // ezdxf is an optional Python package, so its absence ends the test early with a note instead
    // of failing it.
    if (!py || py->ExitCode != 0) {
        std::cout << "python3-ezdxf is not installed: the DXF picture is not checked\n";
        return;
    }
    QFile f(dxf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QImage img = DocPicture(f.readAll(), QStringLiteral(".dxf"), QSize(100, 100), read);
    ASSERT_TRUE(read);
    ASSERT_EQ(img.size(), QSize(100, 100));
    // On the diagonal (Y up in the drawing: from the lower left to the upper right), not in the corners away from it.
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 200; };
    int onLine = 0;
    // Eight points are sampled, x from 10 to 80. Image rows count downwards from 0 to 99, so at x
    // = 10 the line is expected at row 89. One pixel to either side is accepted for rounding, and
    // one of the eight points may miss.
    for (int i = 10; i < 90; i += 10)
        onLine += dark(i, 99 - i) || dark(i + 1, 99 - i) || dark(i - 1, 99 - i);
    EXPECT_GE(onLine, 7);
    EXPECT_FALSE(dark(10, 10));
    EXPECT_FALSE(dark(90, 90));
}

TEST_F(CardFrames, TheCommonCardPrintsFromTheServersTemplateOrItsOwn)
{
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-3")));
    QTemporaryDir dir;
    const TExportFileDialog savedDialog = ExportFileDialog;
    // The order matters: the second pass deletes the server's template, after which the card has
    // to fall back on its own.
    for (const bool serverTemplate : {true, false}) {
        SCOPED_TRACE(serverTemplate ? "server" : "resource");
        if (!serverTemplate)
            srv.Exec(QStringLiteral("DELETE FROM ReportShablons WHERE FormName = 'TCommonElemCard'"));
        else
            ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ReportShablons WHERE FormName = 'TCommonElemCard' AND IsGlobal <> 0")).toInt(), 1);
        const QString pdf = dir.filePath(serverTemplate ? QStringLiteral("s.pdf") : QStringLiteral("r.pdf"));
        // The export dialog is replaced to answer with this pass's path, so each pass writes and
        // checks a separate file. The saved function is put back after the loop.
        ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
        std::unique_ptr<TReportShablon> rs = card->Report();
        // The data is filled first, the pages are built from it, and the export writes those
        // pages, so these calls must keep their order.
        ASSERT_TRUE(rs->FillDataSources());
        rs->BuildPages();
        rs->ExportToPDF();
        ASSERT_TRUE(QFile::exists(pdf));
        // The dash sends the extracted text to standard output. Both passes must show the same two
        // texts, the element's name and the card's title, whichever template was used.
        if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})) {
            EXPECT_TRUE(text->Out.contains(QStringLiteral("ТК-3"))) << text->Out.toStdString();
            EXPECT_TRUE(text->Out.contains(QStringLiteral("Паспорт: Камера"))) << text->Out.toStdString();
        }
    }
    ExportFileDialog = savedDialog;
}

} // namespace
