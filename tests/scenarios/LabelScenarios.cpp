// Data labels as the user meets them: "Вид" -> "Метки" lists the label sets and switches one on,
// "Обновить" reads the values again, "Отключить" hides them all; the drawing export writes them.
#include "ScenarioKit.h"
#include "TreeGridDriver.h"
#include "TypeText.h"
#include "ExchangeTestKit.h"
#include "exchange/ExportAutoCadForm.h"
#include "labels/VLLabelObject.h"
#include "labels/VLLabelEdit.h"
#include "labels/VLLabels.h"
#include "platform/RibbonGallery.h"
#include "schematic/VLMetaFieldsTree.h"
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>

using Scenario = TScenario;

namespace {

const QString kPipes = QStringLiteral("Трубопроводы: диаметр и длина");
const QString kConsumers = QStringLiteral("Потребители: нагрузка");

// Pixels that differ between two pictures of the drawing box.
int Differ(const QImage &a, const QImage &b)
{
    // Pictures of different sizes have no common pixels to count, so -1 stands apart from 0 for
    // equal. Both kinds of check below fail on it: -1 is neither above 50 nor equal to 0.
    if (a.size() != b.size())
        return -1;
    // The comparison is exact: a pixel that is off by the slightest shade counts as one, the same
    // as a fully different one.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The first set with this caption, or nullptr when there is no manager or no match. The manager's
// list keeps ownership, so the pointer holds only while the set stays there; the tests look it up
// again after an edit or a restart.
TCommonLabelSet *SetCaptioned(const QString &caption)
{
    TLabelsManadger *m = MainLabelsManadger();
    if (m)
        for (const auto &s : m->LabelsSets)
            if (s->Caption == caption)
                return s.get();
    return nullptr;
}

// Chooses a set in the list under "Вид" -> "Метки"; the list's items.
QStringList ChooseLabelSet(TScenario &t, const QString &caption)
{
    // The driver has to exist before the click that opens the menu. Wait() then lets it finish,
    // and only after that are Seen and Items read.
    TMenuDriver menu(caption);
    EXPECT_TRUE(t.ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Метки"), QStringLiteral("Метки")));
    menu.Wait();
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a list cannot do.
    EXPECT_TRUE(menu.Seen);
    return menu.Items;
}

} // namespace

TEST_F(Scenario, SwitchPipeLabelsOnFromTheViewTabAndOffAgain)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    Idle(100);
    // Taken while no set has been switched on yet. It is the reference for both comparisons:
    // labels shown must differ from it, labels hidden must match it again.
    const QImage before = BoxImage();
    const QStringList items = ChooseLabelSet(*this, kPipes);
    EXPECT_TRUE(items.contains(kPipes)) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(items.contains(kConsumers));
    Idle(100);
    TCommonLabelSet *pipes = SetCaptioned(kPipes);
    ASSERT_TRUE(pipes);
    EXPECT_TRUE(pipes->IsActive());
    // The expected number is computed from the tables, not written down, so it follows the demo
    // data. The inner join leaves out scheme rows of Tip 2 that have no UchInfo row.
    EXPECT_EQ(int(pipes->Elems.size()),
              Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem s JOIN UchInfo u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                             "WHERE s.IdObject = 1 AND s.Tip = 2")).toInt());
    // The framed labels are on the schematic.
    EXPECT_GT(Differ(before, BoxImage()), 50);

    // Choosing the set again switches it off; "Отключить" switches every set off.
    ChooseLabelSet(*this, kConsumers);
    Idle(100);
    EXPECT_TRUE(SetCaptioned(kConsumers)->IsActive());
    // Sets are independent: switching the second one on leaves the first one on.
    EXPECT_TRUE(pipes->IsActive());
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Отключить"), QStringLiteral("Метки")));
    Idle(100);
    EXPECT_FALSE(pipes->IsActive());
    EXPECT_FALSE(SetCaptioned(kConsumers)->IsActive());
    // Zero tolerance: hiding the labels must restore the drawing to the pixel, so any other change
    // of the picture during the test would fail here as well.
    EXPECT_EQ(Differ(before, BoxImage()), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, RefreshConsumerLabelsAfterTheLoadChanged)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ChooseLabelSet(*this, kConsumers);
    Idle(100);
    TCommonLabelSet *potr = SetCaptioned(kConsumers);
    // The null check comes first in the condition, and front() below needs at least one element.
    ASSERT_TRUE(potr && !potr->Elems.empty());
    TCommonLabelElemParams *e = potr->Elems.front().get();
    // The id is copied out because the refresh may rebuild the elements. After it the element is
    // found again by id, and the old pointer is no longer used.
    const int id = e->ElemId();
    // Someone stores another contract load; "Обновить" shows it.
    Server().Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr_ES = 1000 WHERE IdObject = 1 AND Id = ?"), {id});
    // Checks the starting point of the expected text: the stored 1000 reads back as a load of 1.0,
    // which the label then shows as 1163 кВт.
    ASSERT_EQ(Server().Scalar(QStringLiteral("SELECT Qdog FROM ConsumerContractLoad WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 1.0);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Обновить"), QStringLiteral("Метки")));
    Idle(100);
    const int i = potr->FindById(id);
    // FindById gives an index, and a negative one must not reach the element access below.
    ASSERT_GE(i, 0);
    EXPECT_EQ(potr->Elems[i]->Values.at(1).text, QStringLiteral("1163 кВт"));
    EXPECT_EQ(potr->Elems[i]->Values.at(1).rIndex, 1);
}

TEST_F(Scenario, ExportSwitchedOnLabelsIntoTheDrawingFile)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ChooseLabelSet(*this, kPipes);
    Idle(100);
    const TCommonLabelSet *pipes = SetCaptioned(kPipes);
    ASSERT_TRUE(pipes && !pipes->Elems.empty());
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("метки.dxf"));
    // The driver is set up before the ribbon click because the export window is modal: its steps
    // run while the click is still being handled, and the code after the click sees the finished
    // export.
    ModalDriver export_([&](QWidget *w) {
        auto *f = qobject_cast<TExportAutoCadForm *>(w);
        // An unexpected window is closed at once, otherwise its modal loop would keep the test
        // waiting.
        if (!f) {
            w->close();
            return;
        }
        // Replaces the file dialog by a function that returns the prepared path, so the browse
        // button works without a system dialog.
        f->GetSaveFileName = [&](const QString &) { return path; };
        QTest::mouseClick(f->FileBroseSB, Qt::LeftButton);
        // The export click may close and destroy the window. QPointer turns null in that case, so
        // close() is called only on a window that still exists.
        QPointer<QWidget> window(f);
        QTest::mouseClick(f->ExportBtn, Qt::LeftButton);
        if (window)
            window->close();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("AutoCad")));
    // Checked before the ezdxf test, so a machine without that package still proves that a file
    // was written; only the look inside is skipped.
    ASSERT_TRUE(QFile::exists(path));
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // The script prints three numbers for the set's layer: texts, lines, and lines whose thickness
    // is off 0.1 by more than 1e-9. An output of "12 48 0" would mean 12 texts and 48 lines, all
    // of the right thickness. With -c the script's own arguments start at argv[1], here the path
    // and then the layer name, "[Метки] Трубопроводы_ диаметр и длина".
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import sys, ezdxf\n"
                                                       "doc = ezdxf.readfile(sys.argv[1])\n"
                                                       "msp = [e for e in doc.modelspace() if e.dxf.layer == sys.argv[2]]\n"
                                                       "lines = [e.dxf.thickness for e in msp if e.dxftype() == 'LINE']\n"
                                                       "print(sum(1 for e in msp if e.dxftype() == 'TEXT'), len(lines), "
                                                       "sum(1 for t in lines if abs(t - 0.1) > 1e-9))"),
                                        path, QStringLiteral("[Метки] ") + QString(kPipes).replace(QLatin1Char(':'), QLatin1Char('_'))});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
    // One text line per exported pipe label (both fields stand on one line), on the set's layer
    // (a layer name holds no colon).
    const QStringList counts = r->Out.simplified().split(u' ');
    // A failed script prints something else or nothing, so the count is checked before the three
    // parts are indexed.
    ASSERT_EQ(counts.size(), 3) << r->Out.toStdString();
    const int texts = counts[0].toInt();
    EXPECT_GT(texts, 0) << r->Out.toStdString();
    // Only an upper bound: a pipe may go without an exported label, but none may have more than
    // one text.
    EXPECT_LE(texts, int(pipes->Elems.size()));
    // the frames' lines keep their thickness of 0.1
    EXPECT_EQ(counts[2].toInt(), 0) << counts[1].toStdString() << " lines";
}

namespace {

// Chooses a combo box item by its data with the arrow keys, as the user does.
bool ChooseByKeys(QComboBox *cb, int data)
{
    cb->setFocus();
    // Home goes to the first item, so walking down from there can reach each item whatever was
    // selected before.
    QTest::keyClick(cb, Qt::Key_Home);
    // At most count() steps, so a value that is not in the list ends the loop instead of pressing
    // Down forever.
    for (int i = 0; i < cb->count() && cb->currentData().toInt() != data; ++i)
        QTest::keyClick(cb, Qt::Key_Down);
    // The loop ends on a match or on running out of steps; this tells the two apart.
    return cb->currentData().toInt() == data;
}

// Compares column 0 only and returns the first match, or nullptr. The tests call it anew after
// each change of the list instead of keeping a node, since a reload may replace the nodes.
TTreeNode *NodeTexted(TTreeGrid *grid, const QString &text)
{
    for (TTreeNode *n : grid->Nodes())
        if (grid->Text(n, 0) == text)
            return n;
    return nullptr;
}

// Returns nullptr when the click fails, no window has the caption, or the window is of another
// type; callers assert on the result before using it.
TLabelsForm *OpenListFromReferenceTab(TScenario &t)
{
    if (!t.ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Метки")))
        return nullptr;
    TScenario::Idle(50);
    return qobject_cast<TLabelsForm *>(t.WindowCaptioned(QStringLiteral("Метки")));
}

} // namespace

TEST_F(Scenario, LabelSetMadeEditedAndDeletedInTheListWindow)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TLabelsForm *list = OpenListFromReferenceTab(*this);
    ASSERT_TRUE(list);
    // Two element types: two bold groups with their sets below.
    ASSERT_EQ(list->LabelsVST->TopCount(), 2);
    TTreeCellStyle st;
    // Calls the tree's style handler directly, so the bold flag is checked without painting or
    // comparing pixels.
    list->LabelsVST->OnGetCellStyle(list->LabelsVST->TopNode(0), 0, st);
    EXPECT_TRUE(st.Bold);
    EXPECT_EQ(list->LabelsVST->Text(NodeTexted(list->LabelsVST, kPipes), 2), QStringLiteral("*"));

    // "Добавить": a pipes' set with the diameter.
    const QString name = QStringLiteral("Трубы: год");
    ModalDriver add([&](QWidget *w) {
        auto *f = qobject_cast<TLabelEditForm *>(w);
        if (!f) {
            w->close();
            return;
        }
        TypeText(f->NameEdit, name);
        // The choices by data 1 and 2 come back in the query below as IdNetwork = 1 and ObjType =
        // 2.
        EXPECT_TRUE(ChooseByKeys(f->NetCB, 1));
        EXPECT_TRUE(ChooseByKeys(f->TypeCB, 2));
        // Finds the first top-level node that carries a field. The loop runs on to the end, and
        // the !field condition keeps later nodes from replacing the first hit.
        TTreeNode *field = nullptr;
        for (TTreeNode *n : f->FieldsTree->Nodes())
            if (const TFieldNode *d = f->FieldsTree->FieldOf(n); d && !field && n->Level() == 0)
                field = n;
        ASSERT_TRUE(field);
        ClickNode(f->FieldsTree, field);
        QTest::mouseClick(f->AddFieldBtn, Qt::LeftButton);
        EXPECT_EQ(f->LabelFieldsVST->TopCount(), 1);
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    QTest::mouseClick(list->AddBtn, Qt::LeftButton);
    Idle(50);
    // The recorded class name proves that the editor really opened, and so that the expectations
    // inside the driver were reached.
    EXPECT_EQ(add.seen, QByteArray("TLabelEditForm"));
    const QVariant id = Server().Scalar(QStringLiteral("SELECT Id FROM Labels WHERE Caption = ? AND ObjType = 2 AND IdNetwork = 1 AND IdUser = 1"), {name});
    ASSERT_TRUE(id.isValid());
    EXPECT_TRUE(Server().Scalar(QStringLiteral("SELECT Params FROM Labels WHERE Id = ?"), {id}).toString().contains(QStringLiteral("\"Fields\"")));
    // "BM" are the first two bytes of a Windows bitmap file, so a picture was stored along with
    // the set.
    EXPECT_TRUE(Server().Scalar(QStringLiteral("SELECT substr(Pic, 1, 2) FROM Labels WHERE Id = ?"), {id}).toByteArray() == "BM");
    ASSERT_TRUE(NodeTexted(list->LabelsVST, name));
    ASSERT_TRUE(SetCaptioned(name));
    // The gallery offers it beside the other pipes' set.
    TMenuDriver pick(name);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Метки"), QStringLiteral("Метки")));
    pick.Wait();
    EXPECT_TRUE(pick.Items.contains(name)) << pick.Items.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(SetCaptioned(name)->IsActive());

    // "Редактировать": renamed; "Отмена" first changes nothing.
    ClickNode(list->LabelsVST, NodeTexted(list->LabelsVST, name));
    ModalDriver cancel([](QWidget *w) {
        if (auto *f = qobject_cast<TLabelEditForm *>(w)) {
            // Text is typed before Cancel on purpose: if the edit reached the table anyway, the
            // caption would no longer equal the old name.
            TypeText(f->NameEdit, QStringLiteral(" отменено"));
            QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        } else
            w->close();
    });
    QTest::mouseClick(list->EditBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Caption FROM Labels WHERE Id = ?"), {id}).toString(), name);
    const QString renamed = QStringLiteral("Трубы: год прокладки");
    ClickNode(list->LabelsVST, NodeTexted(list->LabelsVST, name));
    ModalDriver edit([&](QWidget *w) {
        auto *f = qobject_cast<TLabelEditForm *>(w);
        if (!f) {
            w->close();
            return;
        }
        // The one field added when the set was made is read back into the editor.
        EXPECT_EQ(f->LabelFieldsVST->TopCount(), 1);
        // Selecting everything makes the typed text replace the old name instead of adding to it.
        f->NameEdit->selectAll();
        TypeText(f->NameEdit, renamed);
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    // Return in the tree opens the same editor as the button used above, so both ways are covered.
    QTest::keyClick(list->LabelsVST, Qt::Key_Return);
    Idle(50);
    EXPECT_EQ(edit.seen, QByteArray("TLabelEditForm"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Caption FROM Labels WHERE Id = ?"), {id}).toString(), renamed);
    ASSERT_TRUE(SetCaptioned(renamed));
    // Renaming must not switch the set off.
    EXPECT_TRUE(SetCaptioned(renamed)->IsActive());

    // Another user's set is refused: nothing changes on the server.
    ClickNode(list->LabelsVST, NodeTexted(list->LabelsVST, kPipes));
    Server().Exec(QStringLiteral("UPDATE Labels SET IdUser = 3 WHERE Caption = ?"), {kPipes});
    // The owner was changed behind the window's back, so the list has to read it again; the row is
    // then clicked anew because the refresh may have dropped the selection.
    list->RefreshList();
    ClickNode(list->LabelsVST, NodeTexted(list->LabelsVST, kPipes));
    // Emptied before each refusal, since the whole message list is compared and an earlier message
    // would break the match.
    messages.clear();
    QTest::mouseClick(list->DelBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нельзя удалить метку, созданную другим пользователем!")});
    messages.clear();
    QTest::mouseClick(list->EditBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нельзя редактировать метку, созданную другим пользователем!")});
    // The refusal comes before the confirmation: the user is never asked about a set that is not
    // theirs.
    EXPECT_TRUE(questions.isEmpty());

    // "Удаление" with the question answered yes.
    ClickNode(list->LabelsVST, NodeTexted(list->LabelsVST, renamed));
    // Must be set before the click, because the question is answered while the click is being
    // handled.
    answer = true;
    QTest::mouseClick(list->DelBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущей записи! Продолжить?")});
    EXPECT_FALSE(Server().Scalar(QStringLiteral("SELECT Id FROM Labels WHERE Id = ?"), {id}).isValid());
    EXPECT_FALSE(NodeTexted(list->LabelsVST, renamed));
    // Deletion has to reach three places: the table, the list window and the manager's sets in
    // memory.
    EXPECT_FALSE(SetCaptioned(renamed));
}

TEST_F(Scenario, SwitchedOnLabelsComeBackAtTheNextLogin)
{
    // Written before the login, so that the session starts with these settings.
    Server().Exec(QStringLiteral("UPDATE Users SET Params = '{\"WorkSpace_LastNetwork\":1,\"View_SetActiveLabels\":true}' WHERE Id = 1"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    Idle(100);
    ChooseLabelSet(*this, kPipes);
    Idle(50);
    ASSERT_TRUE(SetCaptioned(kPipes)->IsActive());
    answer = true;
    form->close();
    Idle(50);
    const QJsonObject stored = QJsonDocument::fromJson(Server().Scalar(QStringLiteral("SELECT Params FROM Users WHERE Id = 1")).toString().toUtf8()).object();
    // With one set on, the stored value is just its id as a string, not a number.
    EXPECT_EQ(stored.value(QStringLiteral("Labels")).toString(), QString::number(SetCaptioned(kPipes)->Id));

    // The next login, as a new start of the program: the set is on and its gallery item checked.
    form.reset();
    // Torn down in order: the form first, then DM, then the object model. DM is nulled so nothing
    // keeps the deleted address, and a fresh model is in place before the second login.
    delete DM;
    DM = nullptr;
    fObjectModel.reset();
    fObjectModel.emplace();
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    Idle(100);
    // Looked up again, because the set found in the first session went with the old objects.
    TCommonLabelSet *pipes = SetCaptioned(kPipes);
    ASSERT_TRUE(pipes);
    EXPECT_TRUE(pipes->IsActive());
    // The gallery items are tagged with the id of their set.
    QAction *item = form->LabelsGallery->ItemByTag(pipes->Id);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isChecked());
    // ...with an entry for every pipe of the loaded schematic.
    EXPECT_EQ(int(pipes->Elems.size()),
              Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem s JOIN UchInfo u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                             "WHERE s.IdObject = 1 AND s.Tip = 2")).toInt());
}

TEST_F(Scenario, RangeOfAFormulaFieldGetsItsOwnFontInTheEditor)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TLabelsForm *list = OpenListFromReferenceTab(*this);
    ASSERT_TRUE(list);
    ClickNode(list->LabelsVST, NodeTexted(list->LabelsVST, kConsumers));
    ModalDriver edit([&](QWidget *w) {
        auto *f = qobject_cast<TLabelEditForm *>(w);
        if (!f) {
            w->close();
            return;
        }
        // The formula field (second) and its ranges.
        ClickNode(f->LabelFieldsVST, f->LabelFieldsVST->TopNode(1));
        QTabBar *tabs = f->FieldPages->tabBar();
        // Clicks the middle of the second tab as a user would, so the page change runs through the
        // tab bar instead of being set by code.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        TScenario::Idle(30);
        EXPECT_EQ(f->FieldPages->currentIndex(), 1);
        ASSERT_EQ(f->RangesVST->TopCount(), 2);
        // isHidden() reads the widget's own flag, while isVisible() would also depend on its
        // parents. The font box stays hidden until a range is focused.
        EXPECT_TRUE(f->RangeFontBox->isHidden());
        ClickNode(f->RangesVST, f->RangesVST->TopNode(1));
        TScenario::Idle(30);
        EXPECT_EQ(f->RangesVST->FocusedNode(), f->RangesVST->TopNode(1));
        EXPECT_FALSE(f->RangeFontBox->isHidden());
        EXPECT_EQ(f->RangeSizeEdit->text(), QStringLiteral("12"));
        // Only the focused cell stands out.
        TTreeCellStyle focused, other;
        // Asks the handler for both rows, so that the highlight is proved to be on the focused row
        // and absent from the other.
        f->RangesVST->OnGetCellStyle(f->RangesVST->TopNode(1), 0, focused);
        f->RangesVST->OnGetCellStyle(f->RangesVST->TopNode(0), 0, other);
        EXPECT_NE(focused.Background, other.Background);
        EXPECT_EQ(other.Background, QColor(Qt::white));
        // A typed size is kept for that range only.
        QTest::mouseClick(f->RangeSizeEdit, Qt::LeftButton);
        // End puts the cursor behind "12", two Backspaces remove both digits, and "16" is typed
        // into the empty field. Without them the new digits would join the old ones.
        QTest::keyClick(f->RangeSizeEdit, Qt::Key_End);
        QTest::keyClick(f->RangeSizeEdit, Qt::Key_Backspace);
        QTest::keyClick(f->RangeSizeEdit, Qt::Key_Backspace);
        QTest::keyClicks(f->RangeSizeEdit, QStringLiteral("16"));
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    QTest::mouseClick(list->EditBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(edit.seen, QByteArray("TLabelEditForm"));
    // The sizes lie in the JSON under Fields[1].Ranges[n].FontSize. Qt gives empty values for a
    // missing key, so a wrong structure shows up as zero ranges and stops at the size check.
    const QJsonObject stored =
        QJsonDocument::fromJson(Server().Scalar(QStringLiteral("SELECT Params FROM Labels WHERE Caption = ?"), {kConsumers}).toString().toUtf8()).object();
    const QJsonArray ranges = stored.value(QStringLiteral("Fields")).toArray().at(1).toObject().value(QStringLiteral("Ranges")).toArray();
    ASSERT_EQ(ranges.size(), 2);
    // The first range still has 12, which shows that the typed size went to the focused range
    // alone.
    EXPECT_EQ(ranges.at(0).toObject().value(QStringLiteral("FontSize")).toInt(), 12);
    EXPECT_EQ(ranges.at(1).toObject().value(QStringLiteral("FontSize")).toInt(), 16);
}
