// Laying and planning periods, drainage particles and velocity limits, price lists against the
// stand-in server.
#include "RefBookTestKit.h"
#include "refbooks/DrainChastiForm.h"
#include "refbooks/DrainTypes.h"
#include "refbooks/EditPriceValueForm.h"
#include "refbooks/PeriodSetEditForm.h"
#include "refbooks/PeriodSetForm.h"
#include "refbooks/PriceValuesForm.h"
#include "refbooks/RefColourSwatch.h"
#include "refbooks/VelocityForm.h"
#include "platform/ColorPick.h"
#include <QDateEdit>

namespace {
using PipeBookWindows = RefBookWindows;

// python3 run on a script with arguments; its standard output, trimmed.
QString Py(const QString &Script, const QStringList &Args = {})
{
    // A failure comes back as ordinary text, never as an exception: the caller's comparison then
    // fails and shows it. Standard error is not read, so a script that raises before printing
    // yields an empty string.
    QProcess p;
    // With -c the script itself takes the place of a file, so Args begin at sys.argv[1]. Arguments
    // after the script are left alone by the interpreter, even ones with a leading minus such as
    // -10.125.
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), Script} + Args);
    if (!p.waitForFinished(20000))
        return QStringLiteral("python3 did not finish");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Types Text over a cell: the first character on the grid starts the editor, the rest goes to
// it, Enter commits.
void TypeOverCell(TTreeGrid *Grid, TTreeNode *Node, int Column, const QString &Text)
{
    // Both the focused node and the current index are set, so that the key press lands on this row
    // and this column.
    Grid->SetFocusedNode(Node);
    Grid->setCurrentIndex(Grid->IndexOf(Node, Column));
    QTest::keyClicks(Grid, Text.left(1));
    // No line edit under the viewport means the grid refused to edit. The rest of Text is then
    // dropped and the cell stays as it was, which the viewer's part of the velocity test relies
    // on.
    if (auto *e = Grid->viewport()->findChild<QLineEdit *>()) {
        QTest::keyClicks(e, Text.mid(1));
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        // A closed editor is removed through a deferred delete, which processEvents alone does not
        // carry out here. Without this line the next findChild could return the old editor instead
        // of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
} // namespace

// The laying-period dialog: the client's checks before any call, then the server's overlap
// answer; touching ranges are taken, a shared year is not.
TEST_F(PipeBookWindows, LayingPeriodChecksAndOverlaps)
{
    Record({"UchZakladkaColors"});
    struct TCase
    {
        const char *first, *last;
        QStringList said;
        bool called;
    };
    const QString failed = QStringLiteral("Ошибка сохранения");
    // The order matters. The stored periods start as 1960–1989, 1990–2009 and 2010–2030, and the
    // two accepted cases come last because each adds a row. 2031 directly follows 2030 and 1959
    // directly precedes 1960, so neither shares a year with a stored period. 99999999999 does not
    // fit a 32-bit integer (the limit is 2147483647) and gets the same message as an empty year.
    const TCase cases[] = {
        {"", "1990", {QStringLiteral("Указаны некорректные значения периода закладки!"), failed}, false},
        {"1990", "99999999999", {QStringLiteral("Указаны некорректные значения периода закладки!"), failed}, false},
        {"1980", "1970", {QStringLiteral("Год конца периода не должен быть меньше года начала!"), failed}, false},
        {"2030", "2040", {QStringLiteral("Указанный период пересекается с существующими!"), failed}, true}, // shares 2030
        {"1960", "1989", {QStringLiteral("Указанный период пересекается с существующими!"), failed}, true}, // equal
        {"1950", "2100", {QStringLiteral("Указанный период пересекается с существующими!"), failed}, true}, // covers all
        {"2031", "2031", {}, true},                                                                        // touching, one year
        {"1950", "1959", {}, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.last);
        messages.clear();
        // Counted anew for each case, since an accepted period leaves its row behind for the cases
        // after it.
        const int before = srv.Scalar("SELECT COUNT(*) FROM UchPeriods").toInt();
        TPeriodSetEditForm d(nullptr);
        d.PeriodFirstEdit->setText(QString::fromLatin1(c.first));
        d.PeriodLastEdit->setText(QString::fromLatin1(c.last));
        d.ColorShape->SetColour(0x00FF00);
        EXPECT_EQ(d.SaveData(), c.said.isEmpty());
        EXPECT_EQ(messages, c.said);
        // CallTexts hands over the calls recorded since it was last asked, so each case sees just
        // its own. A refusal by the dialog itself must leave the list empty, while an overlap is
        // found only after the call has gone out.
        EXPECT_EQ(!CallTexts().isEmpty(), c.called);
        EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM UchPeriods").toInt(), before + (c.said.isEmpty() ? 1 : 0));
    }
    EXPECT_EQ(srv.Scalar("SELECT Color FROM UchPeriods WHERE GodMin = 2031").toInt(), 0x00FF00);
    // A changed entry may keep its own years.
    const int id = srv.Scalar("SELECT Id FROM UchPeriods WHERE GodMin = 1990").toInt();
    // With Id set, the save is a change of that row. 1990–2005 lies within the row's own stored
    // 1990–2009, so the overlap check has to leave out the row being changed or no period could
    // ever be shortened.
    TPeriodSetEditForm d(nullptr);
    d.Id = id;
    d.PeriodFirstEdit->setText(QStringLiteral("1990"));
    d.PeriodLastEdit->setText(QStringLiteral("2005"));
    EXPECT_TRUE(d.SaveData());
    // The colour was not set on this dialog, so its initial white, 16777215 (0xFFFFFF), is sent.
    // The last argument is 2 for this change, where the listing call uses 1.
    EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("UchZakladkaColors(%1,1990,2005,16777215,2)").arg(id)});
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT GodMax FROM UchPeriods WHERE Id = %1").arg(id)).toInt(), 2005);
}

// Editing fills the dialog from the row without a read; the colour cell keeps its colour on the
// focused row while the other cells take the selection colour.
TEST_F(PipeBookWindows, LayingPeriodEditsFromTheRowAndPaintsTheColourCell)
{
    Record({"UchZakladkaColors"});
    TPeriodSetForm f(nullptr);
    f.FormShow();
    // Reading the calls here also empties the record, so the check at the end of the test covers
    // the edit alone.
    EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("UchZakladkaColors(0,0,0,0,1)")});
    EXPECT_EQ(Column(f.VirtualTree, 0), (QStringList{"1960", "1990", "2010"}));
    for (QPushButton *b : {f.AddBtn, f.EditBtn, f.DelBtn, f.SpRefreshSB}) {
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_FALSE(b->toolTip().isEmpty());
    }
    TTreeNode *row = f.VirtualTree->TopNode(1);
    f.VirtualTree->SetFocusedNode(row);
    TTreeCellStyle colour, other;
    // The style handler is called directly with no painting involved. For the focused row, column
    // 2 must return the stored colour 33023, while column 0 must return neither that colour nor
    // plain white.
    f.VirtualTree->OnGetCellStyle(row, 2, colour);
    f.VirtualTree->OnGetCellStyle(row, 0, other);
    EXPECT_EQ(colour.Background, ColorToQColor(33023));
    EXPECT_NE(other.Background, ColorToQColor(33023));
    EXPECT_NE(other.Background, QColor(Qt::white));
    QStringList seen;
    // The driver has to exist before the click, because EditBtnClick does not return until the
    // dialog closes. The callback reads the fields first and then rejects, so nothing is saved.
    ModalDriver driver([&](QWidget *w) {
        auto *d = static_cast<TPeriodSetEditForm *>(w);
        seen << d->windowTitle() << d->PeriodFirstEdit->text() << d->PeriodLastEdit->text() << QString::number(d->ColorShape->Colour());
        d->reject();
    });
    f.EditBtnClick();
    EXPECT_EQ(seen, (QStringList{"Период - редактирование", "1990", "2009", "33023"}));
    EXPECT_TRUE(CallTexts().isEmpty());
}

// Planning periods: a new one starts "Новый период" with today as both dates and is taken as
// it is; a start after the end is refused; the dates sort by date and show day first.
TEST_F(PipeBookWindows, PlanningPeriodsDefaultsChecksAndDateOrder)
{
    Record({"SetPeriod"});
    auto f = Open(QStringLiteral("TPeriodsForm"));
    EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("SetPeriod(0,0,0,0,0,10)")});
    EXPECT_EQ(Column(f->VirtualTree, 1), (QStringList{"01.01.2025", "01.01.2030"}));
    QStringList seen;
    // Keeps the driver alive beyond the OnDialog call, up to the click that opens the dialog. The
    // second OnDialog below puts its own driver in the same place.
    std::unique_ptr<ModalDriver> keep;
    OnDialog(
        [&](TRefBookDialog *d) {
            seen << d->windowTitle() << static_cast<QLineEdit *>(d->Control(QStringLiteral("Cap")))->text();
            for (QDateEdit *e : d->findChildren<QDateEdit *>())
                seen << (e->date() == QDate::currentDate() ? QStringLiteral("today") : e->date().toString());
            d->btnOkClick();
        },
        keep);
    f->AddBtnClick();
    EXPECT_EQ(seen, (QStringList{"Период - создание", "Новый период", "today", "today"}));
    // The stored values carry a time part, so date() reduces them to days before comparing.
    // 'localtime' is needed because the dialog takes today from the local clock, and around
    // midnight the UTC day can differ.
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM PerspPeriods WHERE Cap = 'Новый период' AND date(DateB) = date('now', 'localtime') "
                         "AND date(DateE) = date(DateB)")
                  .toInt(),
              1);
    // A start after the end: refused, nothing sent.
    CallTexts();
    messages.clear();
    // The start is one day after the end, the smallest wrong order. A refused OK leaves the dialog
    // open, so Cancel must follow it or EditBtnClick would never return.
    OnDialog(
        [&](TRefBookDialog *d) {
            d->findChild<QDateEdit *>(QStringLiteral("BeginDTP"))->setDate(QDate(2031, 1, 1));
            d->findChild<QDateEdit *>(QStringLiteral("EndDTP"))->setDate(QDate(2030, 12, 31));
            d->btnOkClick();
            d->CancelBtnClick();
        },
        keep);
    f->VirtualTree->SetFocusedNode(f->VirtualTree->TopNode(0));
    f->EditBtnClick();
    EXPECT_EQ(messages, (QStringList{"Окончание периода должно быть больше начала!", "Ошибка сохранения"}));
    // Sorting by "Начало" follows the dates, not the texts.
    srv.Exec("INSERT INTO PerspPeriods (Cap, DateB, DateE) VALUES ('Поздний', '2030-02-01T00:00:00.000', '2031-01-01T00:00:00.000'), "
             "('Ранний', '2025-01-15T00:00:00.000', '2026-01-01T00:00:00.000')");
    // The two rows were written straight to the database, so the grid has to be refilled before it
    // can sort them.
    f->FillGrid();
    f->VirtualTree->SortTree(1, Qt::AscendingOrder);
    const QStringList starts = Column(f->VirtualTree, 1);
    // The pair is chosen so that the two orders disagree: as text "01.02.2030" comes before
    // "15.01.2025", by date it comes after.
    EXPECT_LT(starts.indexOf(QStringLiteral("15.01.2025")), starts.indexOf(QStringLiteral("01.02.2030")));
}

TEST(DrainTypeCaption, KnownAndUnknown)
{
    // Covers both ends of the known range, 1 and 7, and the numbers just outside it, 0 and 8. A
    // negative id must also get the fallback caption and not reach outside the list.
    const std::pair<int, const char *> cases[] = {{1, "Бытовая"}, {4, "Осветленная/биоочищенная"}, {7, "Производственная незагрязненных вод"},
                                                  {0, "Не известный тип"}, {8, "Не известный тип"}, {9, "Не известный тип"}, {-1, "Не известный тип"}};
    for (const auto &[id, caption] : cases)
        EXPECT_EQ(DrainTypeCaption(id), QString::fromUtf8(caption)) << id;
}

// Particles: the value column takes integers only; the stored JSON holds every row in grid
// order; a failed store keeps the edited values; the viewer stores nothing.
TEST_F(PipeBookWindows, ParticlesAreEditedInPlaceAndStoredAsJson)
{
    // Id 9 has no caption, so this eighth row shows that an unknown type is still listed, under
    // the fallback text. It is deleted again before the editing part, because the server refuses
    // to store a set that contains it.
    srv.Exec("INSERT INTO DrainChasti (Id, Value) VALUES (9, 5)");
    TDrainChastiForm f(nullptr);
    f.FormShow();
    ASSERT_EQ(f.ValuesVST->TopCount(), 8);
    EXPECT_EQ(Column(f.ValuesVST, 0).first(), QStringLiteral("Бытовая"));
    EXPECT_EQ(Column(f.ValuesVST, 0).last(), QStringLiteral("Не известный тип"));
    srv.Exec("DELETE FROM DrainChasti WHERE Id = 9");
    f.FillValuesGrid();
    // Taken after the refill, so that the pointer belongs to the nodes now in the grid.
    TTreeNode *second = f.ValuesVST->TopNode(1);
    struct TCase
    {
        const char *typed;
        const char *shown;
        bool refused;
    };
    // All four cases edit the same cell, so the accepted 450 has to be last: the earlier ones
    // expect the stored 400 to survive. Empty text is no error, it just leaves the old value
    // without a message.
    const TCase cases[] = {{"12,5", "400", true}, {"", "400", false}, {"abc", "400", true}, {"450", "450", false}};
    for (const TCase &c : cases) {
        messages.clear();
        ASSERT_TRUE(f.ValuesVST->EditNode(second, 1));
        auto *e = f.ValuesVST->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(e, nullptr);
        e->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(f.ValuesVST->Text(second, 1), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(!messages.isEmpty(), c.refused) << c.typed;
    }
    EXPECT_FALSE(f.ValuesVST->EditNode(second, 0)); // the caption stays
    // Recording starts only now, after the fills above, so that calls[0] is the store and calls[1]
    // the refill.
    Record({"UchDiametrs"});
    f.SaveBtnClick();
    EXPECT_EQ(questions.last(), QStringLiteral("Сохранить указанные значения?"));
    ASSERT_EQ(calls.size(), 2); // the store, then the refill
    const QString sent = calls[0].Args[2].toString();
    EXPECT_EQ(calls[0].Args.size(), 12);
    EXPECT_EQ(calls[0].Args[11].toInt(), 21);
    // A separate JSON parser reads what was sent, so the check does not depend on the program's
    // own reading of it. The %d format also demands real numbers: a value sent as a string would
    // raise an error and print nothing.
    const QString parsed = Py(QStringLiteral("import json,sys\n"
                                             "d=json.loads(sys.argv[1])\n"
                                             "print(';'.join('%d=%d' % (e['Id'], e['Value']) for e in d['Elems']))"),
                              {sent});
    // Only the second row was edited, yet all seven are sent.
    EXPECT_EQ(parsed, QStringLiteral("1=250;2=450;3=300;4=20;5=350;6=500;7=60"));
    EXPECT_EQ(srv.Scalar("SELECT Value FROM DrainChasti WHERE Id = 2").toInt(), 450);
    CallTexts();
    // A store the server refuses (a row of an unknown type) keeps the values on screen.
    srv.Exec("INSERT INTO DrainChasti (Id, Value) VALUES (9, 5)");
    f.FillValuesGrid();
    // SetValue writes the cell without an editor, and SaveValues below is called without the
    // question that the button asks. The 999 must stay on screen while the database keeps 250, so
    // the user can try again without retyping.
    f.ValuesVST->SetValue(f.ValuesVST->TopNode(0), 1, 999);
    messages.clear();
    EXPECT_FALSE(f.SaveValues());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Проблемы при сохранении!")));
    EXPECT_EQ(f.ValuesVST->Text(f.ValuesVST->TopNode(0), 1), QStringLiteral("999"));
    EXPECT_EQ(srv.Scalar("SELECT Value FROM DrainChasti WHERE Id = 1").toInt(), 250);
    // The viewer: "Сохранить" off.
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    TDrainChastiForm v(nullptr);
    v.FormShow();
    EXPECT_FALSE(v.SaveBtn->isEnabled());
    // The handler is called directly, as a disabled button would swallow a real click.
    v.SaveBtnClick();
    EXPECT_EQ(srv.Scalar("SELECT Value FROM DrainChasti WHERE Id = 1").toInt(), 250);
}

// Velocities: typing over a cell (a digit starts the editor; "." and "," both separate),
// switching the type stores the previous pair only when it was edited at full access; the
// viewer can neither edit nor store.
TEST_F(PipeBookWindows, VelocitiesAreTypedOverAndStoredOnSwitching)
{
    Record({"PipesVelocity"});
    // Showing the form already loads material 101 with type 1. That is why two reads are expected
    // after the switch to 104, both ending in 0. A store ends in 1.
    TVelocityForm f(nullptr);
    f.show(); // shown: FormShow runs
    EXPECT_EQ(f.TypesCB->count(), 7);
    EXPECT_EQ(f.TypesCB->itemText(0), QStringLiteral("Бытовая"));
    f.MaterialsCB->setCurrentIndex(f.MaterialsCB->findData(104)); // ceramics: two rows
    ASSERT_EQ(f.ValuesVST->TopCount(), 2);
    EXPECT_EQ(Column(f.ValuesVST, 1), (QStringList{"0,7", "0,7"}));
    EXPECT_EQ(CallTexts(), (QStringList{"PipesVelocity(101,1,,0)", "PipesVelocity(104,1,,0)"}));
    // An unchanged grid is not stored on switching.
    f.TypesCB->setCurrentIndex(1);
    EXPECT_EQ(CallTexts(), QStringList{"PipesVelocity(104,2,,0)"});
    // Typed with a dot, shown with a comma: the grid is expected to hold "1,5". The refused "1x"
    // further down must leave the second row's 0,6 in place.
    TypeOverCell(f.ValuesVST, f.ValuesVST->TopNode(0), 1, QStringLiteral("1.5"));
    TypeOverCell(f.ValuesVST, f.ValuesVST->TopNode(1), 2, QStringLiteral("8,25"));
    messages.clear();
    TypeOverCell(f.ValuesVST, f.ValuesVST->TopNode(1), 1, QStringLiteral("1x"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Указано некорректное значение скорости!")});
    EXPECT_EQ(Column(f.ValuesVST, 1), (QStringList{"1,5", "0,6"}));
    EXPECT_EQ(Column(f.ValuesVST, 2), (QStringList{"7", "8,25"}));
    f.TypesCB->setCurrentIndex(2);
    // The store must go out before the read for the new type replaces the grid. It therefore names
    // type 2, the one being left, although the box already stands on index 2, which is type 3.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].Args[0].toInt(), 104);
    EXPECT_EQ(calls[0].Args[1].toInt(), 2);
    EXPECT_EQ(calls[0].Args[3].toInt(), 1);
    // This material has exactly two diameters, so the smallest and the largest id name both rows
    // of the grid.
    const int first = srv.Scalar("SELECT MIN(Id) FROM Diametrs WHERE IdMater = 104").toInt();
    const int second = srv.Scalar("SELECT MAX(Id) FROM Diametrs WHERE IdMater = 104").toInt();
    // %g drops trailing zeros, so 7.0 prints as 7. In the JSON the numbers use a dot whatever the
    // grid shows, and the unedited values 7 and 0.6 travel with the edited ones.
    EXPECT_EQ(Py(QStringLiteral("import json,sys\n"
                                "d=json.loads(sys.argv[1])\n"
                                "print(';'.join('%d:%g:%g' % (e['Id'], e['VMin'], e['VMax']) for e in d['Diams']))"),
                 {calls[0].Args[2].toString()}),
              QStringLiteral("%1:1.5:7;%2:0.6:8.25").arg(first).arg(second));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT VelocityMin || '/' || VelocityMax FROM PipesVelocity WHERE IdDiam = %1 AND IdType = 2").arg(first)).toString(),
              QStringLiteral("1.5/7.0"));
    CallTexts();
    // The viewer: no editor opens, nothing is stored on switching.
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    // The rule gives role 2 access type 1 to the velocity window. LoadAccRules has to follow for
    // it to take effect, and both come before the form is built.
    srv.Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (2, 'Spravochnik_Velocity', 0, 1)");
    LoadAccRules();
    TVelocityForm v(nullptr);
    v.show();
    v.MaterialsCB->setCurrentIndex(v.MaterialsCB->findData(104));
    EXPECT_FALSE(v.SaveBtn->isEnabled());
    EXPECT_FALSE(v.ValuesVST->EditNode(v.ValuesVST->TopNode(0), 1));
    TypeOverCell(v.ValuesVST, v.ValuesVST->TopNode(0), 1, QStringLiteral("9"));
    EXPECT_EQ(v.ValuesVST->Text(v.ValuesVST->TopNode(0), 1), QStringLiteral("0,7"));
    v.TypesCB->setCurrentIndex(1);
    // Opening the window and switching may still read, so calls are expected. Each must end in 0,
    // the reading code.
    for (const QString &c : CallTexts())
        EXPECT_TRUE(c.endsWith(QStringLiteral(",0)"))) << c.toStdString();
}

// The adjusted costs against python3's exact half-up rounding of the same double.
TEST(AdjustedCostText, MatchesExactHalfUpRounding)
{
    struct TCase
    {
        double index, koef, cost;
    };
    // 0.125 is exact in binary and so a true tie: it rounds to 0,13, and -10.125 goes away from
    // zero to -10,13. 2.675 and 1.005 are held slightly below their decimal form, so they give
    // 2,67 and 1,00. Rounding a shortened text of the number would get these two wrong.
    const TCase cases[] = {{10, 1.2, 1000}, {0, 1, 0.125},   {0, 1, 2.675},  {0, 1, 1.005},     {12.5, 0.8, 333.33},
                           {7.3, 1.15, 0},  {3, 1.1, 99.995}, {0, 1, 999.995}, {5, 1, -10.125}, {0, 1, 123456.785}};
    QStringList args, ours;
    for (const TCase &c : cases) {
        // 17 significant digits bring a double back bit for bit, so python starts from the same
        // values. Its script also multiplies in the order cost, index factor, coefficient, because
        // another order could change the last bit and tip a tie.
        args << QString::number(c.index, 'g', 17) << QString::number(c.koef, 'g', 17) << QString::number(c.cost, 'g', 17);
        ours << AdjustedCostText(c.cost, c.index / 100 + 1, c.koef);
    }
    const QString expected = Py(QStringLiteral("import sys\n"
                                               "from decimal import Decimal, ROUND_HALF_UP\n"
                                               "a=[float(x) for x in sys.argv[1:]]\n"
                                               "out=[]\n"
                                               "for i in range(0,len(a),3):\n"
                                               "  v=a[i+2]*(a[i]/100+1)*a[i+1]\n"
                                               "  out.append(str(Decimal(v).quantize(Decimal('0.01'), rounding=ROUND_HALF_UP)).replace('.',','))\n"
                                               "print(';'.join(out))"),
                                args);
    EXPECT_EQ(ours.join(u';'), expected);
    // A fixed result beside the computed one: 1000 × (10 / 100 + 1) × 1.2 = 1320.
    EXPECT_EQ(ours[0], QStringLiteral("1320,00"));
}

// The value window: laying codes 1…5 by item, the box on and off, the dialog shows the stored
// values and its checks, a row stored when the dialog closes with OK.
TEST_F(PipeBookWindows, PriceValuesShowAdjustedCostsAndStoreRows)
{
    srv.Exec("UPDATE PriceValues SET NewBuild = 1000 WHERE IdDiam = (SELECT MIN(Id) FROM Diametrs WHERE IdMater = 101)");
    Record({"Prices"});
    TPriceValuesForm f(nullptr);
    f.IdPrice = 1;
    // The form takes the index as a factor, not a percentage: 10 percent becomes 1.1. With the
    // coefficient 1.2 a cost of 1000 shows as 1000 × 1.1 × 1.2 = 1320,00.
    f.IndDef = 10.0 / 100 + 1;
    f.RegKoef = 1.2;
    f.FormShow();
    EXPECT_EQ(CallTexts(), QStringList{"Prices(1,101,0,1,10)"});
    // Starts at 1 because item 0 was already loaded by FormShow. Item i asks for laying code i +
    // 1.
    for (int i = 1; i < 5; ++i)
        f.TypesCB->setCurrentIndex(i);
    EXPECT_EQ(CallTexts(), (QStringList{"Prices(1,101,0,2,10)", "Prices(1,101,0,3,10)", "Prices(1,101,0,4,10)", "Prices(1,101,0,5,10)"}));
    f.TypesCB->setCurrentIndex(0);
    CallTexts();
    TTreeNode *row = f.ValuesVST->TopNode(0);
    // Kept for comparison, because the box may change costs only: column 3 and the years in column
    // 8 must read the same with it on.
    const QString koef = f.ValuesVST->Text(row, 3), years = f.ValuesVST->Text(row, 8);
    EXPECT_EQ(f.ValuesVST->Text(row, 1), QLocale().toString(1000.0));
    f.WithIndexCB->setChecked(true);
    EXPECT_EQ(f.ValuesVST->Text(row, 1), QStringLiteral("1320,00"));
    EXPECT_EQ(f.ValuesVST->Text(row, 3), koef);
    EXPECT_EQ(f.ValuesVST->Text(row, 8), years);
    f.WithIndexCB->setChecked(false);
    EXPECT_EQ(f.ValuesVST->Text(row, 1), QLocale().toString(1000.0));
    // The dialog: stored values, never the adjusted ones; a changed cost stored at once.
    f.WithIndexCB->setChecked(true);
    f.ValuesVST->SetFocusedNode(row);
    QString shown;
    ModalDriver driver([&](QWidget *w) {
        auto *d = static_cast<TEditPriceValueForm *>(w);
        shown = d->NewBuildEdit->text();
        d->NewBuildEdit->setText(QStringLiteral("1100,5"));
        d->btnOkClick();
    });
    f.EditBtnClick();
    // The grid shows 1320,00 at this moment. If the dialog offered that figure, pressing OK would
    // store it, and the index and coefficient would be applied a second time on the next display.
    EXPECT_EQ(shown, QStringLiteral("1000"));
    EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("Prices(1,101,%1,1,12)").arg(row->Id)});
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT NewBuild FROM PriceValues WHERE IdPrice = 1 AND Laying = 1 AND IdDiam = %1").arg(row->Id)).toDouble(),
              1100.5);
    // The grid shows the new cost adjusted, since the box is still on: 1100.5 × 1.1 × 1.2 =
    // 1452,66.
    EXPECT_EQ(f.ValuesVST->Text(row, 1), AdjustedCostText(1100.5, 1.1, 1.2));
    // A row of another laying method is added by its first store.
    f.TypesCB->setCurrentIndex(4);
    ASSERT_GT(f.ValuesVST->TopCount(), 0);
    // Nothing is stored for laying code 5 yet, so the 20 years come from a default and not from a
    // price row.
    EXPECT_EQ(f.ValuesVST->Text(f.ValuesVST->TopNode(0), 8), QStringLiteral("20"));
    EXPECT_TRUE(f.SavePriceValue(f.ValuesVST->TopNode(0)->Id, {1, 2, 3, 4, 0.5, 0.6, 0.7}, 30));
    EXPECT_EQ(srv.Scalar("SELECT NewBuild || '/' || RekonstrK || '/' || WorkYears FROM PriceValues WHERE Laying = 5").toString(),
              QStringLiteral("1.0/0.7/30"));
}

// The row dialog checks all eight edits in order before it closes; the price-list dialog's
// refusals.
TEST_F(PipeBookWindows, PriceDialogsRefuseBadInput)
{
    struct TCase
    {
        const char *edit;
        const char *text;
    };
    // Each case spoils a single edit and leaves the others at their initial values, which must be
    // valid for CheckValues to return exactly this edit. "1-2" has only characters that occur in
    // numbers but is not one.
    const TCase cases[] = {{"NewBuildEdit", "1-2"}, {"KapRemKEdit", ""}, {"ReconstrKEdit", "abc"}, {"WorkYearsEdit", ""}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.edit);
        messages.clear();
        TEditPriceValueForm d(nullptr);
        auto *e = d.findChild<QLineEdit *>(QString::fromLatin1(c.edit));
        ASSERT_NE(e, nullptr);
        e->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(d.CheckValues(), e);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Неверное значение параметра!")});
    }
    TEditPriceValueForm fresh(nullptr);
    EXPECT_EQ(fresh.WorkYearsEdit->text(), QStringLiteral("20"));
    // A null result means that no edit was refused. It also confirms that the initial values used
    // by the cases above pass.
    EXPECT_EQ(fresh.CheckValues(), nullptr);
    // The price list's own dialog.
    Record({"Prices"});
    struct TList
    {
        const char *name, *index;
        const char *said;
    };
    // One fault per case: the blank name comes with a good index, the bad index with a good name,
    // so the first message shows which check spoke.
    const TList lists[] = {{"   ", "5", "Не указано наименование!"}, {"Цены", "1-2", "Неверное значение параметра!"}};
    auto f = Open(QStringLiteral("TPrisesListsForm"));
    CallTexts();
    for (const TList &l : lists) {
        messages.clear();
        std::unique_ptr<ModalDriver> keep;
        // As the refused OK leaves the dialog open, Cancel ends it and lets AddBtnClick return.
        OnDialog(
            [&](TRefBookDialog *d) {
                SetText(d->Control(QStringLiteral("Cap")), QString::fromUtf8(l.name));
                SetText(d->Control(QStringLiteral("IndDef")), QString::fromLatin1(l.index));
                d->btnOkClick();
                d->CancelBtnClick();
            },
            keep);
        f->AddBtnClick();
        // value(0) gives an empty string when there was no message, so a missing refusal fails the
        // comparison and does not read past the end of the list.
        EXPECT_EQ(messages.value(0), QString::fromUtf8(l.said));
    }
    EXPECT_TRUE(CallTexts().filter(QStringLiteral(",1)")).isEmpty()); // no new list opened
    ASSERT_NE(f->findChild<QPushButton *>(QStringLiteral("ValuesBtn")), nullptr);
    EXPECT_FALSE(f->SearchFrame->isVisible());
}
