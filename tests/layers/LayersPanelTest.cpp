// The layer tree against the stand-in server: loading in the server's order, the panel driven
// offscreen (double clicks, renaming, drag and drop, the new-layer menu), the tree operations and
// their messages, templates, moving selected elements, the element layer dialog, and a tree that
// comes back the same after a restart.
#include "ModalDriver.h"
#include "TestDM.h"
#include "TreeGridDriver.h"
#include "UserTalk.h"
#include "shell/access/AccRules.h"
#include "db/SqlDb.h"
#include "geo/SystemCoordinates.h"
#include "layers/EditElemsLayer.h"
#include "layers/LayerElems.h"
#include "layers/LayerFromPreset.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "schemcore/SchemViewParams.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What reached the server's SchemLayers: "mode A B text".
struct CallLog
{
    void Add(const QString &s)
    {
        QMutexLocker l(&lock);
        items << s;
    }
    QStringList Take()
    {
        QMutexLocker l(&lock);
        QStringList r;
        r.swap(items);
        return r;
    }
    QMutex lock;
    QStringList items;
};

// The layer captions as "A(B,C),D".
QString Shape(const TVLLayer *l)
{
    QStringList parts;
    for (int i = 0; i < l->ChildsCount(); ++i) {
        const TVLLayer *c = l->Child(i);
        parts << (c->ChildsCount() ? QStringLiteral("%1(%2)").arg(c->Caption(), Shape(c)) : c->Caption());
    }
    return parts.join(QLatin1Char(','));
}

// The selection of a schematic, as the objects manager will give it.
struct FakeElems : TLayerElemsModel
{
    QMap<TObjType, QVector<int>> selected;
    QVector<int> movedTo;
    bool IsSelObjects() const override
    {
        for (const auto &ids : selected)
            if (!ids.isEmpty())
                return true;
        return false;
    }
    QVector<int> SelectedIds(TObjType t) const override { return selected.value(t); }
    void SetLayerForSelected(int id) override { movedTo << id; }
};

struct LayersPanel : ::testing::Test
{
    void SetUp() override
    {
        srv.Run([log = log](ServerEngine &e) {
            ServerMethod original = e.Methods().Find(QStringLiteral("SchemLayers"))->method;
            e.Methods().Replace(QStringLiteral("SchemLayers"), [log, original](MethodContext &c) {
                log->Add(QStringLiteral("%1 %2 %3 %4").arg(c.Args().value(3).toInt()).arg(c.Args().value(0).toInt())
                             .arg(c.Args().value(1).toInt()).arg(c.Args().value(2).toString()).trimmed());
                return original(c);
            });
        });
        ConnectTestDM(srv);
        CurrObjectId = 1;
        AccRules = {TAccRules{QStringLiteral("fn_edit"), 2, false}}; // the panel offers changes to editors
        repaints = 0;
        MainServices.UpdateSchemWindows = [this] { ++repaints; };
        frame = std::make_unique<TLayersFrame>();
        frame->resize(320, 420);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        Start();
    }
    void TearDown() override
    {
        delete LayersManadger;
        LayersManadger = nullptr;
        LayerElemsModel = nullptr;
        MainServices = TMainServices();
        UpdateNavigationHook = nullptr;
        frame.reset();
        AccRules.clear();
        delete DM;
        DM = nullptr;
    }
    // A new manager over the panel, loaded, as at first show.
    void Start()
    {
        delete LayersManadger;
        LayersManadger = new TVLLayersManadger(frame->GetTree(), &frame->LayersIL, &frame->LayersDisIL);
        m = LayersManadger;
        m->Load();
        log->Take();
    }
    void Exec(const QString &sql, const QVariantList &params = {})
    {
        srv.Run([&](ServerEngine &e) { e.Db().Exec(sql, params); });
    }
    QVariant Scalar(const QString &sql, const QVariantList &params = {})
    {
        QVariant v;
        srv.Run([&](ServerEngine &e) { v = e.Db().Scalar(sql, params); });
        return v;
    }
    TTreeGrid &Tree() { return *frame->GetTree(); }
    TTreeNode *Node(int id) { return Tree().FindById(id); }
    TVLLayer *L(int id) { return m->GetLayerById(id); }
    void Focus(int id) { Tree().SetFocusedNode(Node(id)); }
    QStringList Modes()
    {
        QStringList modes;
        for (const QString &c : log->Take())
            modes << c.section(QLatin1Char(' '), 0, 0);
        return modes;
    }
    // A new layer of a kind under a parent, through the server; its id.
    int Create(int parent, int tip, const QString &caption)
    {
        m->NewLayer(parent, tip);
        TVLLayer *l = m->GetLayerById(Tree().FocusedNode()->Id);
        l->SetCaption(caption);
        m->StoreTree();
        log->Take();
        return l->Id();
    }

    TestServer srv;
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    TUserTalk talk;
    std::unique_ptr<TLayersFrame> frame;
    TVLLayersManadger *m = nullptr;
    int repaints = 0;
};

} // namespace

TEST_F(LayersPanel, LoadsTheTreeInTheServersOrder)
{
    // the demo rows, then nested ones whose order differs from their ids
    Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption, Ord) VALUES "
         "(10, 1, 2, 0, 'С2', 1), (11, 1, 2, 5, 'Рельеф', 0), (12, 1, 10, 5, 'Рельеф вложенный', 0), "
         "(13, 1, 0, 1, 'Чертеж', -1), (14, 1, 0, 9, 'Неизвестный вид', 5)");
    Exec("INSERT INTO Objects (Id, Caption) VALUES (2, 'Чужая сеть')");
    Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption) VALUES (20, 2, 0, 0, 'Чужой слой')");
    Focus(3);
    m->Load();
    EXPECT_EQ(Shape(m->RootLayer()), QStringLiteral("Чертеж,Котельная №1,Микрорайон Северный(Рельеф,С2(Рельеф вложенный)),"
                                                     "Микрорайон Южный,Растровая подложка"));
    EXPECT_EQ(m->ActiveLayerId(), 13);   // the first top-level layer
    EXPECT_EQ(m->ActiveElemsLayerId(), 0);
    EXPECT_EQ(m->ReliefLayer(), L(11));  // the first relief met, a parent before its children
    EXPECT_FALSE(L(4)->isVisible());
    // the panel shows the same tree, every branch open, the focus kept
    QStringList nodes;
    for (TTreeNode *n : Tree().Nodes())
        nodes << Tree().Text(n, 0);
    EXPECT_EQ(nodes, (QStringList{"Чертеж", "Котельная №1", "Микрорайон Северный", "Рельеф", "С2", "Рельеф вложенный",
                                  "Микрорайон Южный", "Растровая подложка"}));
    EXPECT_TRUE(Tree().IsExpanded(Node(10)));
    EXPECT_EQ(Tree().FocusedNode(), Node(3));
    EXPECT_TRUE(Tree().IndexOf(Node(13)).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(Tree().IndexOf(Node(4)).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));

    // no object: an empty tree, nothing asked of the server
    log->Take();
    CurrObjectId = -1;
    m->Load();
    EXPECT_EQ(m->RootLayer()->ChildsCount(), 0);
    EXPECT_EQ(m->ActiveLayerId(), -1);
    EXPECT_EQ(m->ReliefLayer(), nullptr);
    EXPECT_EQ(Tree().TopCount(), 0);
    EXPECT_TRUE(log->Take().isEmpty());
}

// The levels of the tree asked for a depth at a time (the calls of a depth in one round trip),
// and a failed round trip leaving its levels to be asked for one by one as the tree is built,
// with the same tree.
TEST_F(LayersPanel, ReadsTheLevelsADepthAtATimeAndAsksAgainForLevelsNotRead)
{
    Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption, Ord) VALUES "
         "(10, 1, 2, 0, 'С2', 1), (11, 1, 2, 5, 'Рельеф', 0), (12, 1, 10, 5, 'Рельеф вложенный', 0), "
         "(13, 1, 0, 1, 'Чертеж', -1), (14, 1, 0, 9, 'Неизвестный вид', 5)");
    const QString shape = QStringLiteral("Чертеж,Котельная №1,Микрорайон Северный(Рельеф,С2(Рельеф вложенный)),"
                                         "Микрорайон Южный,Растровая подложка");
    auto parents = [this] {
        QStringList asked;
        for (const QString &c : log->Take())
            asked << c.section(QLatin1Char(' '), 1, 1);
        return asked.join(QLatin1Char(','));
    };
    log->Take();
    m->Load();
    EXPECT_EQ(Shape(m->RootLayer()), shape);
    EXPECT_EQ(parents(), QStringLiteral("0,13,1,2,3,4,11,10,12"));

    // the level below layer 2 fails once: what the depth's round trip left unread is asked for
    // in the tree's order
    std::shared_ptr<int> failures = std::make_shared<int>(1);
    srv.Run([failures](ServerEngine &e) {
        ServerMethod logged = e.Methods().Find(QStringLiteral("SchemLayers"))->method;
        e.Methods().Replace(QStringLiteral("SchemLayers"), [logged, failures](MethodContext &c) -> QVariant {
            if (c.Args().value(0).toInt() == 2 && c.Args().value(3).toInt() == 0 && (*failures)-- > 0)
                throw MethodError(QStringLiteral("нет"));
            return logged(c);
        });
    });
    m->Load();
    EXPECT_EQ(Shape(m->RootLayer()), shape);
    EXPECT_TRUE(parents().endsWith(QStringLiteral(",2,11,10,12,3,4")));
    EXPECT_TRUE(talk.Boxes.isEmpty());

    // a level that fails again is reported as before, what was read staying shown
    *failures = 2;
    EXPECT_ANY_THROW(m->Load());
    EXPECT_EQ(Shape(m->RootLayer()), QStringLiteral("Чертеж,Котельная №1,Микрорайон Северный,Микрорайон Южный,Растровая подложка"));
}

TEST_F(LayersPanel, DoubleClicksToggleVisibilityAndLockOrActivateAndStoreTheTree)
{
    int navigations = 0;
    UpdateNavigationHook = [&](bool needRepaint) { navigations += needRepaint; };
    auto dclick = [&](int id, int column, bool onImage) {
        const QRect img = Tree().ImageRect(Node(id), column);
        const QRect cell = Tree().CellRect(Node(id), column);
        const QPoint at = onImage ? img.center() : QPoint(column == 0 ? img.right() + 20 : cell.center().x(), cell.center().y());
        QTest::mouseDClick(Tree().viewport(), Qt::LeftButton, {}, at);
    };
    auto stored = [&](int id, const char *column) { return Scalar(QStringLiteral("SELECT %1 FROM SchemLayers WHERE Id = ?").arg(QLatin1String(column)), {id}).toInt(); };

    dclick(2, 0, true);   // the picture: hide
    EXPECT_FALSE(L(2)->isVisible());
    EXPECT_EQ(stored(2, "IsVisible"), 0);
    dclick(4, 1, false);  // the lock column of a hidden layer: locked, still hidden
    EXPECT_TRUE(L(4)->isLock());
    EXPECT_FALSE(L(4)->isVisible());
    EXPECT_EQ(stored(4, "IsLocked"), 1);
    dclick(3, 0, false);  // elsewhere in the caption: active
    EXPECT_EQ(m->ActiveLayerId(), 3);
    EXPECT_EQ(m->ActiveElemsLayerId(), 3);
    EXPECT_EQ(Modes(), (QStringList{"4", "4", "4"}));
    EXPECT_EQ(navigations, 3);
    EXPECT_GE(repaints, 3);
    // a hidden layer's picture comes from the hidden list, a locked one's lock mark too
    EXPECT_EQ(m->TreeGetImage(Node(2), 0).cacheKey(), frame->LayersDisIL[6].cacheKey());
    EXPECT_EQ(m->TreeGetImage(Node(4), 1).cacheKey(), frame->LayersDisIL[0].cacheKey());
    EXPECT_EQ(m->TreeGetImage(Node(3), 1).cacheKey(), frame->LayersIL[0].cacheKey());

    // a double click below the nodes does nothing
    QTest::mouseDClick(Tree().viewport(), Qt::LeftButton, {}, EmptySpace(Tree()));
    EXPECT_TRUE(log->Take().isEmpty());
}

TEST_F(LayersPanel, RenameStoresTheCaption)
{
    Focus(2);
    frame->RenameItem->trigger();
    auto *editor = Tree().viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Северный «новый»"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(L(2)->Caption(), QStringLiteral("Северный «новый»"));
    EXPECT_EQ(Scalar("SELECT Caption FROM SchemLayers WHERE Id = 2").toString(), QStringLiteral("Северный «новый»"));
    EXPECT_EQ(Modes(), QStringList{"4"});
    // the lock column cannot be edited
    EXPECT_FALSE(Tree().EditNode(Node(2), 1));
}

TEST_F(LayersPanel, DragAndDropNestsRefusesOwnBranchAndEmptySpaceMakesTopLevel)
{
    // 1(2(5)), 3, 4: built by dropping
    const QPoint on1 = Tree().CellRect(Node(1), 0).center();
    EXPECT_TRUE(DragOnGrid(Tree(), Node(2), on1, true));
    EXPECT_EQ(talk.Questions.value(0), QStringLiteral("Перемещение слоя - Микрорайон Северный! Продолжить?"));
    EXPECT_EQ(L(2)->ParentId(), 1);
    EXPECT_EQ(Node(2)->Parent(), Node(1));
    EXPECT_EQ(Scalar("SELECT IdFrom FROM SchemLayers WHERE Id = 2").toInt(), 1);
    const int five = Create(2, ltElems, QStringLiteral("Внутренний"));
    EXPECT_EQ(L(five)->ParentId(), 2);
    log->Take();

    // onto its own child or grandchild: refused while dragging and on dropping
    Tree().SetExpanded(Node(2), true);
    const QPoint onFive = Tree().CellRect(Node(five), 0).center();
    EXPECT_FALSE(DragOnGrid(Tree(), Node(1), onFive, false));
    EXPECT_FALSE(DragOnGrid(Tree(), Node(1), Tree().CellRect(Node(2), 0).center(), true));
    EXPECT_EQ(L(1)->ParentId(), 0);
    // the user says no: nothing moves
    talk.Answers = {false};
    EXPECT_TRUE(DragOnGrid(Tree(), Node(five), EmptySpace(Tree()), true));
    EXPECT_EQ(L(five)->ParentId(), 2);
    EXPECT_TRUE(log->Take().isEmpty());
    // onto empty space: the last top-level layer, here and on the server
    EXPECT_TRUE(DragOnGrid(Tree(), Node(five), EmptySpace(Tree()), true));
    EXPECT_EQ(m->RootLayer()->Child(m->RootLayer()->ChildsCount() - 1), L(five));
    EXPECT_EQ(Tree().TopNode(Tree().TopCount() - 1), Node(five));
    EXPECT_EQ(Scalar("SELECT IdFrom FROM SchemLayers WHERE Id = ?", {five}).toInt(), 0);
    EXPECT_EQ(Modes(), QStringList{"3"});
    m->Load();
    EXPECT_EQ(Shape(m->RootLayer()), QStringLiteral("Котельная №1(Микрорайон Северный),Микрорайон Южный,Растровая подложка,Внутренний"));

    // a layer deleted by someone else meanwhile: the move shows its failure
    Exec("DELETE FROM SchemLayers WHERE Id = 3");
    talk.Clear();
    EXPECT_TRUE(DragOnGrid(Tree(), Node(3), Tree().CellRect(Node(1), 0).center(), true));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка при редактировании дерева слоев!")});
}

TEST_F(LayersPanel, NewLayerMenuPlacesLayersAndOffersWebLayersOnlyForAProjection)
{
    // a top-level layer focused: "new" makes a sibling at the top level
    Focus(2);
    frame->NewLayerBtnClick();
    EXPECT_EQ(frame->NewLayerMenuTag, 0);
    frame->NewLayerPopMenu->close();
    frame->NewElemsLayerItem->trigger();
    const int top = Tree().FocusedNode()->Id;
    EXPECT_EQ(L(top)->ParentId(), 0);
    EXPECT_EQ(L(top)->Caption(), QStringLiteral("Новый слой элементов"));
    EXPECT_EQ(m->RootLayer()->Child(m->RootLayer()->ChildsCount() - 1), L(top));
    // "new nested" under it, then "new" with that nested one focused: its sibling
    frame->NewSubLayerBtnClick();
    frame->NewLayerPopMenu->close();
    frame->NewReliefLayerItem->trigger();
    const int nested = Tree().FocusedNode()->Id;
    EXPECT_EQ(L(nested)->ParentId(), top);
    EXPECT_EQ(L(nested)->tip(), ltRelief);
    EXPECT_EQ(m->ReliefLayer(), L(nested));
    frame->NewLayerBtnClick();
    frame->NewLayerPopMenu->close();
    EXPECT_EQ(frame->NewLayerMenuTag, top);
    frame->NewRastrLayerItem->trigger();
    EXPECT_EQ(L(Tree().FocusedNode()->Id)->ParentId(), top);
    // nothing focused: "new nested" makes a top-level layer
    Tree().SetFocusedNode(nullptr);
    frame->NewSubLayerBtnClick();
    frame->NewLayerPopMenu->close();
    EXPECT_EQ(frame->NewLayerMenuTag, 0);
    frame->NewVectLayerItem->trigger();
    EXPECT_EQ(L(Tree().FocusedNode()->Id)->ParentId(), 0);
    EXPECT_EQ(Modes(), (QStringList{"1", "1", "1", "1"}));
    EXPECT_TRUE(talk.Boxes.isEmpty());

    // background layers cannot be edited until their dialogs are there
    Focus(4);
    EXPECT_FALSE(frame->EditFileBtn->isEnabled());
    Focus(1);
    EXPECT_TRUE(frame->EditFileBtn->isEnabled());

    // tiles and WMS only for a projected system
    const TSystemCoord local(0, QStringLiteral("Локальная"), QString(), 0, 1);
    SystemCoord->UpdateFromSC(local);
    frame->NewLayerPopMenuPopup();
    EXPECT_FALSE(frame->NewTileLayerItem->isVisible());
    EXPECT_FALSE(frame->NewWMSLayerItem->isVisible());
    EXPECT_TRUE(frame->NewReliefLayerItem->isVisible());
    EXPECT_TRUE(frame->NewLayerFromPresetItem->isVisible());
    SystemCoord->UpdateFromSC(TSystemCoord(2, QStringLiteral("Меркатор"), QStringLiteral("+proj=merc +a=6378137 +b=6378137 +units=m +no_defs"), 3857, 1));
    frame->NewLayerPopMenuPopup();
    EXPECT_TRUE(frame->NewTileLayerItem->isVisible());
    EXPECT_TRUE(frame->NewWMSLayerItem->isVisible());
    SystemCoord->UpdateFromSC(local);
}

TEST_F(LayersPanel, UpAndDownSwapNeighboursAndAtTheEndsStoreNothing)
{
    Focus(1);
    frame->UpLayerBtnClick();   // already first
    Focus(4);
    frame->DownLayerBtnClick(); // already last
    EXPECT_TRUE(log->Take().isEmpty());
    frame->UpLayerBtnClick();
    EXPECT_EQ(Shape(m->RootLayer()), QStringLiteral("Котельная №1,Микрорайон Северный,Растровая подложка,Микрорайон Южный"));
    EXPECT_EQ(Tree().FocusedNode(), Node(4));
    EXPECT_EQ(Node(4)->Index(), 2);
    Focus(1);
    frame->DownLayerBtnClick();
    EXPECT_EQ(Modes(), (QStringList{"4", "4"}));
    EXPECT_EQ(Scalar("SELECT group_concat(Id) FROM (SELECT Id FROM SchemLayers WHERE IdObject = 1 AND IdFrom = 0 ORDER BY Ord)").toString(),
              QStringLiteral("2,1,4,3"));
    // a branch moves with its children
    const int child = Create(2, ltElems, QStringLiteral("Дочерний"));
    Focus(2);
    frame->DownLayerBtnClick();
    EXPECT_EQ(Node(child)->Parent(), Node(2));
    EXPECT_EQ(Shape(m->RootLayer()), QStringLiteral("Котельная №1,Микрорайон Северный(Дочерний),Растровая подложка,Микрорайон Южный"));
}

TEST_F(LayersPanel, DeleteAnswersItsCodesAndMovesTheActiveLayer)
{
    const int child = Create(2, ltElems, QStringLiteral("Дочерний"));
    // with a nested layer: refused before the server is asked
    Focus(2);
    frame->DelLayerBtnClick();
    EXPECT_EQ(talk.Boxes.value(0), QStringLiteral("Невозможно удалить слой, у которого есть вложенность!"));
    EXPECT_TRUE(log->Take().isEmpty());
    // elements in the layer: code 2
    Exec("INSERT INTO Schem (IdObject, Id, Tip, IdLayer) VALUES (1, 100, 3, 3)");
    // a query that fails on the server: code 10
    Exec("CREATE TRIGGER KeepFour BEFORE DELETE ON SchemLayers WHEN OLD.Id = 4 BEGIN SELECT RAISE(ABORT, 'занят'); END");
    talk.Clear();
    m->DeleteLayer(L(3));
    m->DeleteLayer(L(4));
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Невозможно удалить слой, в котором присутствуют элементы!"),
                                       QStringLiteral("Ошибка выполнения запроса!")}));
    EXPECT_NE(L(3), nullptr);
    EXPECT_NE(L(4), nullptr);
    // the user says no: nothing asked of the server
    talk.Clear();
    talk.Answers = {false};
    m->DeleteLayer(L(child));
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление текущего слоя! Продолжить?")});
    EXPECT_EQ(Modes(), (QStringList{"5", "5"}));

    // code 0: the active nested layer gives way to its parent, an active top-level one to the
    // first top-level layer
    m->SetActiveLayerId(child);
    m->DeleteLayer(L(child));
    EXPECT_EQ(L(child), nullptr);
    EXPECT_EQ(m->ActiveLayerId(), 2);
    EXPECT_EQ(Tree().FocusedNode(), nullptr);
    EXPECT_FALSE(Scalar("SELECT 1 FROM SchemLayers WHERE Id = ?", {child}).isValid());
    m->DeleteLayer(L(2));
    EXPECT_EQ(m->ActiveLayerId(), 1);
    Exec("DELETE FROM Schem");
    Exec("DROP TRIGGER KeepFour");
    for (int id : {1, 3, 4})
        m->DeleteLayer(L(id));
    EXPECT_EQ(m->ActiveLayerId(), -1);
    EXPECT_EQ(m->ActiveElemsLayerId(), 0);
    EXPECT_EQ(Tree().TopCount(), 0);
    // the root is never deleted
    m->DeleteLayer(m->RootLayer());
    EXPECT_NE(m->RootLayer(), nullptr);
}

TEST_F(LayersPanel, TemplatesAreStoredAndUsed)
{
    Exec("UPDATE SchemLayers SET Params = '{\"Rastrs\":[{\"Path\":\"план.png\"}]}' WHERE Id = 4");
    m->Load();
    log->Take();
    // only background layers become templates
    L(1)->ToPreset();
    EXPECT_TRUE(talk.Questions.isEmpty());
    Focus(4);
    frame->ToShablonItem->trigger();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Сохранение шаблона слоя! Продолжить?")});
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Шаблон успешно создан!")});
    EXPECT_EQ(Modes(), QStringList{"21"});

    // a layer from the template, under the focused nested layer
    const int parent = Create(2, ltElems, QStringLiteral("Родитель"));
    Focus(parent);
    frame->NewSubLayerBtnClick();
    frame->NewLayerPopMenu->close();
    QStringList listed;
    ModalDriver chooser([&](QWidget *w) {
        auto *f = qobject_cast<TLayerFromPresetForm *>(w);
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < f->PresetCB->count(); ++i)
            listed << f->PresetCB->itemText(i);
        f->OkBtnClick();   // nothing chosen: stays open
        ASSERT_TRUE(f->isVisible());
        f->PresetCB->setCurrentIndex(0);
        f->OkBtn->click();
    });
    frame->NewLayerFromPresetItem->trigger();
    EXPECT_FALSE(chooser.timedOut);
    EXPECT_EQ(listed, QStringList{QStringLiteral("Растровая подложка")});
    TVLLayer *made = L(Tree().FocusedNode()->Id);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->Id(), 4);
    EXPECT_EQ(made->ParentId(), parent);
    EXPECT_EQ(made->tip(), ltRastrBgnd);
    EXPECT_EQ(made->Background()->ParamsText(), QStringLiteral("{\"Rastrs\":[{\"Path\":\"план.png\"}]}"));
    EXPECT_EQ(Scalar("SELECT IdFrom FROM SchemLayers WHERE Id = ?", {made->Id()}).toInt(), parent);

    // a cancelled chooser makes nothing
    const int count = Scalar("SELECT COUNT(*) FROM SchemLayers").toInt();
    ModalDriver cancel([](QWidget *w) { qobject_cast<TLayerFromPresetForm *>(w)->CancelBtn->click(); });
    m->NewLayerFromPreset(0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SchemLayers").toInt(), count);

    // a template the server cannot make
    talk.Clear();
    Exec("DELETE FROM SchemLayers WHERE Id = 4");
    L(4)->ToPreset();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не создать шаблон!")});
}

TEST_F(LayersPanel, SelectedElementsMoveInModesForNonEmptyListsOnly)
{
    FakeElems elems;
    LayerElemsModel = &elems;
    Exec("INSERT INTO Schem (IdObject, Id, Tip, IdLayer) VALUES (1, 1, 3, 1), (1, 2, 3, 1), (1, 3, 3, 1), (1, 4, 3, 1), (1, 5, 3, 1)");
    m->SetActiveLayerId(4);   // not an element layer: nothing
    m->SetElemsLayer();
    EXPECT_TRUE(log->Take().isEmpty());
    EXPECT_TRUE(elems.movedTo.isEmpty());

    m->SetActiveLayerId(2);
    m->SetElemsLayer();       // nothing selected: no call, the in-memory step still runs
    EXPECT_TRUE(log->Take().isEmpty());
    EXPECT_EQ(elems.movedTo, QVector<int>{2});
    elems.selected[obLine] = {3};
    m->SetElemsLayer();
    EXPECT_EQ(log->Take(), QStringList{QStringLiteral("14 2 0 (3)")});
    elems.selected[obPotr] = {1};
    elems.selected[obTKam] = {2, 5};
    elems.selected[obTxt] = {4};
    m->SetElemsLayer();
    EXPECT_EQ(log->Take(), (QStringList{QStringLiteral("12 2 0 (1,2,5)"), QStringLiteral("14 2 0 (3)"), QStringLiteral("13 2 0 (4)")}));
    EXPECT_EQ(Scalar("SELECT group_concat(IdLayer) FROM (SELECT IdLayer FROM Schem WHERE IdObject = 1 ORDER BY Id)").toString(), QStringLiteral("2,2,2,2,2"));

    // activating an element layer offers to move the selection unless the setting forbids it
    const bool saved = ParamSet.ChangeLayer;
    ParamSet.ChangeLayer = false;
    talk.Answers = {false, true};
    m->SetActiveLayer(L(3));
    EXPECT_TRUE(log->Take().isEmpty());
    m->SetActiveLayer(L(1));
    EXPECT_EQ(talk.Questions, (QStringList(2, QStringLiteral("Перенести выделенные элементы в выбранный слой?"))));
    EXPECT_EQ(log->Take().size(), 3);
    ParamSet.ChangeLayer = true;
    m->SetActiveLayer(L(2));
    EXPECT_EQ(talk.Questions.size(), 2);
    ParamSet.ChangeLayer = saved;
}

TEST_F(LayersPanel, ElementLayerDialogStoresLimitsAndRefusesNonNumbers)
{
    Focus(2);
    ModalDriver bad([&](QWidget *w) {
        auto *f = qobject_cast<TEditElemsLayerForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->MinScaleEdit->text(), QStringLiteral("0"));
        f->MinScaleEdit->setText(QStringLiteral("500"));
        f->MaxScaleEdit->setText(QStringLiteral("2 000"));
        f->OkBtn->click();
        EXPECT_TRUE(f->isVisible());
        f->CancelBtn->click();
    });
    frame->EditFileBtnClick();
    EXPECT_FALSE(bad.timedOut);
    EXPECT_EQ(talk.Boxes.size(), 1);
    EXPECT_EQ(Scalar("SELECT MinScale FROM SchemLayers WHERE Id = 2").toInt(), 0);
    EXPECT_EQ(Modes(), QStringList{"3"});   // read on showing only

    ModalDriver good([&](QWidget *w) {
        auto *f = qobject_cast<TEditElemsLayerForm *>(w);
        f->MinScaleEdit->setText(QStringLiteral("500"));
        f->MaxScaleEdit->setText(QStringLiteral("2000"));
        f->OkBtn->click();
    });
    frame->EditFileBtnClick();
    auto *layer = static_cast<TVLElemsLayer *>(L(2));
    EXPECT_EQ(layer->MinScale, 500);
    EXPECT_EQ(layer->MaxScale, 2000);
    EXPECT_EQ(Scalar("SELECT MinScale || '/' || MaxScale || ' ' || Params FROM SchemLayers WHERE Id = 2").toString(),
              QStringLiteral("500/2000 {\"maxS\":2000,\"minS\":500}"));
    TSchemViewParams v;
    v.iScale = 2001;
    EXPECT_FALSE(m->IsElemLayerVisible(2, &v));

    // 0 and 0 show the layer at every scale
    ModalDriver zero([&](QWidget *w) {
        auto *f = qobject_cast<TEditElemsLayerForm *>(w);
        EXPECT_EQ(f->MaxScaleEdit->text(), QStringLiteral("2000"));
        f->MinScaleEdit->setText(QStringLiteral("0"));
        f->MaxScaleEdit->setText(QStringLiteral("0"));
        f->OkBtn->click();
    });
    frame->EditFileBtnClick();
    EXPECT_EQ(Scalar("SELECT Params FROM SchemLayers WHERE Id = 2").toString(), QStringLiteral("{\"maxS\":0,\"minS\":0}"));
    v.iScale = 100000000;
    EXPECT_TRUE(m->IsElemLayerVisible(2, &v));
}

TEST_F(LayersPanel, VisAndLockWrittenByTheRowComeBackAsVisibilityAndLock)
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("SchemLayers"), {2, 0, QString(), 3});
    ds.Open();
    ds.Edit();
    L(2)->SetVisible(false);
    L(2)->SetLock(true);
    L(2)->SaveToBase(ds);
    ds.Post();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    m->Load();
    EXPECT_FALSE(L(2)->isVisible());
    EXPECT_TRUE(L(2)->isLock());
}

TEST_F(LayersPanel, ABuiltTreeComesBackTheSameAfterARestart)
{
    const int a = Create(0, ltElems, QStringLiteral("Сети «А»"));
    const int b = Create(a, ltVectBgnd, QStringLiteral("Подложка Б"));
    Create(a, ltRelief, QStringLiteral("Рельеф"));
    Focus(b);
    frame->DownLayerBtnClick();
    L(3)->SetVisible(false);
    L(1)->SetLock(true);
    m->StoreTree();
    EXPECT_TRUE(DragOnGrid(Tree(), Node(3), Tree().CellRect(Node(a), 0).center(), true));
    const QString json = m->TreeJSON();
    const QString shape = Shape(m->RootLayer());
    EXPECT_EQ(shape, QStringLiteral("Котельная №1,Микрорайон Северный,Растровая подложка,Сети «А»(Рельеф,Подложка Б,Микрорайон Южный)"));

    // a new connection and manager, as after a restart
    delete LayersManadger;
    LayersManadger = nullptr;
    delete DM;
    ConnectTestDM(srv);
    Start();
    EXPECT_EQ(Shape(m->RootLayer()), shape);
    EXPECT_EQ(m->TreeJSON(), json);
    EXPECT_TRUE(talk.Boxes.isEmpty());
}

TEST_F(LayersPanel, SynchronisationBringsAnotherUsersMovesAndNewLayers)
{
    TDM other;
    LogInTestDM(other, srv.Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword));
    auto call = [&](const QVariantList &args) { other.SConnection1.Call(QStringLiteral("SchemLayers"), args); };
    auto moveUnder = [&](int id, int parent) {
        TClientDataSet &ds = other.cdsDop;
        ds.Close();
        call({id, 0, QString(), 3});
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("IdFrom")).SetAsInteger(parent);
        ds.Post();
        EXPECT_EQ(ds.ApplyUpdates(-1), 0);
        ds.Close();
    };
    m->Synhro();   // nothing changed since the login
    EXPECT_EQ(Shape(m->RootLayer()), QStringLiteral("Котельная №1,Микрорайон Северный,Микрорайон Южный,Растровая подложка"));
    Focus(3);

    // the other user: a new layer with a child, a renamed and moved layer, and crosswise with us
    call({2, 0, QString(), 1});
    const int fresh = Scalar("SELECT MAX(Id) FROM SchemLayers").toInt();
    call({fresh, 5, QString(), 1});
    const int freshChild = Scalar("SELECT MAX(Id) FROM SchemLayers").toInt();
    call({0, 0, R"({"layers":[{"Id":4,"Cap":"Растр переименован","Vis":false,"Lock":true,"Order":3}]})", 4});
    moveUnder(4, 1);
    L(1)->MoveTo(L(2));   // ours, not stored: the server keeps 1 at the top
    m->FillTree();
    moveUnder(2, 1);      // theirs: 2 under 1, which here would loop
    // a row whose parent nobody has
    Exec("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption) VALUES (90, 1, 999, 0, 'Сирота')");

    m->Synhro();
    EXPECT_EQ(Shape(m->RootLayer()), QStringLiteral("Микрорайон Северный(Котельная №1(Растр переименован),Новый слой элементов"
                                                     "(Новый слой рельефа)),Микрорайон Южный"));
    EXPECT_EQ(L(fresh)->ParentId(), 2);
    EXPECT_EQ(L(freshChild)->tip(), ltRelief);
    EXPECT_TRUE(L(4)->isLock());
    EXPECT_EQ(L(90), nullptr);
    ASSERT_EQ(talk.Lines.size(), 1);
    EXPECT_TRUE(talk.Lines[0].contains(QStringLiteral("Микрорайон Северный"))) << talk.Lines[0].toStdString();
    EXPECT_EQ(Tree().FocusedNode(), Node(3));
    EXPECT_EQ(Tree().Text(Node(4), 0), QStringLiteral("Растр переименован"));

    // a row that comes again changes nothing more
    const QString shape = Shape(m->RootLayer());
    m->Synhro();
    EXPECT_EQ(Shape(m->RootLayer()), shape);
    // layers deleted by others stay until the next load
    call({3, 0, QString(), 5});
    m->Synhro();
    EXPECT_NE(L(3), nullptr);
    m->Load();
    EXPECT_EQ(L(3), nullptr);
}
