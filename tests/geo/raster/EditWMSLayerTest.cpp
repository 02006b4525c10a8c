// "WMS сервер": the service's layers read into the tree, the chosen list, the stored keys written
// back, and stored layers kept when the service cannot be read.
#include "TileStandIn.h"
#include "UserTalk.h"
#include "geo/raster/forms/EditWMSLayer.h"
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Gives the chosen list's texts in row order with repeats kept, so one comparison checks order,
// count and duplicates together.
QStringList Chosen(const TEditWMSLayerForm &f)
{
    QStringList v;
    for (int i = 0; i < f.UseLayersLB->count(); ++i)
        v << f.UseLayersLB->item(i)->text();
    return v;
}

// Builds a stored layer where every key differs from what a new layer shows, such as Format 2 and
// Size 512, so a key dropped on the way through the form shows up as a difference.
QJsonObject Stored(const QString &Url)
{
    QJsonArray use;
    use.append(QJsonObject{{QStringLiteral("Name"), QStringLiteral("b")}, {QStringLiteral("Style"), QString()}});
    // The test service does not list this layer, so its name and style can come only from the
    // stored text.
    use.append(QJsonObject{{QStringLiteral("Name"), QStringLiteral("gone")}, {QStringLiteral("Style"), QStringLiteral("old")}});
    return QJsonObject{{QStringLiteral("IsTransp"), true},         {QStringLiteral("TransColor"), 0x00FF00},
                       {QStringLiteral("Version"), QStringLiteral("1.1.1")}, {QStringLiteral("Url"), Url},
                       {QStringLiteral("Format"), 2},              {QStringLiteral("Size"), 512},
                       {QStringLiteral("Proj"), 3},                {QStringLiteral("ProjCap"), QStringLiteral("WGS 84 / UTM zone 37N")},
                       {QStringLiteral("UseLayers"), use}};
}

TEST(EditWMSLayer, LayersReadChosenOnceMovedAndWrittenBackWithEveryKey)
{
    TTileStandIn server;
    ASSERT_TRUE(server.Ok());
    TUserTalk talk;
    TEditWMSLayerForm f(nullptr);
    // defaults of a new layer
    f.ShowParams(QString());
    EXPECT_EQ(f.FormatCB->currentText(), QStringLiteral("png"));
    EXPECT_EQ(f.SizeEdit->text(), QStringLiteral("256"));
    EXPECT_EQ(f.ProjectEdit->text(), QStringLiteral("Локальная"));
    EXPECT_FALSE(f.TranspCB->isChecked());
    EXPECT_EQ(f.UseLayersLB->count(), 0);

    const QJsonObject stored = Stored(server.Base() + QStringLiteral("/wms"));
    // Reusing the same form also checks that stored parameters replace the defaults shown just
    // before.
    f.ShowParams(QString::fromUtf8(QJsonDocument(stored).toJson()));
    ASSERT_EQ(f.WMSLayersVST->topLevelItemCount(), 1);
    EXPECT_EQ(f.WMSLayersVST->topLevelItem(0)->text(0), QStringLiteral("Все слои"));
    EXPECT_EQ(f.WMSLayersVST->topLevelItem(0)->childCount(), 3);
    // "b" shown by its title, "gone" (not listed by the service) by its name
    EXPECT_EQ(Chosen(f), (QStringList{QStringLiteral("Слой Б"), QStringLiteral("gone")}));
    // The stored address has no query part; the form adds the capabilities request itself.
    EXPECT_TRUE(server.Requests().contains(QStringLiteral("/wms?request=GetCapabilities&service=WMS")));

    // add "a" twice and a group without a name: one entry more; then "a" moved to the top
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("a")}) {
        // The node is looked up by the layer's Name, while the chosen list shows its title.
        f.WMSLayersVST->setCurrentItem(f.FindNode(name));
        f.WMSAddLayerBtnClick();
    }
    // The root node only groups the layers and has no name to request, so adding it must leave the
    // list as it is.
    f.WMSLayersVST->setCurrentItem(f.WMSLayersVST->topLevelItem(0));
    f.WMSAddLayerBtnClick();
    EXPECT_EQ(Chosen(f), (QStringList{QStringLiteral("Слой Б"), QStringLiteral("gone"), QStringLiteral("Слой А")}));
    // Row 2 is the layer just added. Two moves take it to row 0 and the third must do nothing; the
    // selection has to follow the moved row for this to work.
    f.UseLayersLB->setCurrentRow(2);
    f.WMSUpLayerBtnClick();
    f.WMSUpLayerBtnClick();
    f.WMSUpLayerBtnClick();
    // Row 2 is now "gone", already the last, so moving it down must change nothing.
    f.UseLayersLB->setCurrentRow(2);
    f.WMSDownLayerBtnClick();
    EXPECT_EQ(Chosen(f), (QStringList{QStringLiteral("Слой А"), QStringLiteral("Слой Б"), QStringLiteral("gone")}));

    // every key written back; the version the service reported; styles from the tree or as stored
    QJsonObject expected = stored;
    // Version is the one scalar key that changes: 1.1.1 was stored, and a successful read replaces
    // it with 1.3.0.
    expected.insert(QStringLiteral("Version"), QStringLiteral("1.3.0"));
    QJsonArray use;
    // "a" was never stored, so its style "plain" comes from the tree, while "gone" keeps its
    // stored "old". std::pair turns the literals into pointers, which lets texts of different
    // lengths share one list.
    for (auto [n, st] : {std::pair{"a", "plain"}, std::pair{"b", ""}, std::pair{"gone", "old"}})
        use.append(QJsonObject{{QStringLiteral("Name"), QString::fromLatin1(n)}, {QStringLiteral("Style"), QString::fromLatin1(st)}});
    expected.insert(QStringLiteral("UseLayers"), use);
    EXPECT_EQ(f.ParamsFromControls(), expected);
    // Deleting comes after the written keys are compared, because it changes the list they are
    // built from.
    f.UseLayersLB->setCurrentRow(0);
    f.WMSDelLayerBtnClick();
    EXPECT_EQ(f.UseLayersLB->count(), 2);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

TEST(EditWMSLayer, AServiceThatCannotBeReadKeepsTheStoredLayers)
{
    TTileStandIn server;
    ASSERT_TRUE(server.Ok());
    // Each row fails at a different stage: connection refused, a reply that is not XML, XML
    // without a WMS description, an HTTP error status, and an address rejected as invalid.
    struct Row
    {
        QString url;
        const char *message;
    } rows[] = {
        {QStringLiteral("http://127.0.0.1:1/wms"), "Не удалось прочитать параметры WMS сервера: сервер отказал в соединении"},
        {server.Base() + QStringLiteral("/broken"), "Ответ WMS сервера не является документом XML."},
        {server.Base() + QStringLiteral("/exception"), "Ответ сервера не содержит описания WMS (WMS_Capabilities)."},
        {server.Base() + QStringLiteral("/nothing"), "Не удалось прочитать параметры WMS сервера: ответ сервера 404"},
        {QStringLiteral("ftp:/x"), "Неверный адрес WMS сервера: ftp:/x"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.url.toStdString());
        // A new recorder and form for each row keep one failure's message and layers out of the
        // next.
        TUserTalk talk;
        TEditWMSLayerForm f(nullptr);
        const QJsonObject stored = Stored(r.url);
        f.ShowParams(QString::fromUtf8(QJsonDocument(stored).toJson()));
        // Comparing the whole list also proves that the user is told exactly once.
        EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(r.message)});
        EXPECT_EQ(f.WMSLayersVST->topLevelItemCount(), 0);
        // With no tree to take titles from, "b" appears by its name here, unlike after a
        // successful read.
        EXPECT_EQ(Chosen(f), (QStringList{QStringLiteral("b"), QStringLiteral("gone")}));
        // Version must also stay at the stored 1.1.1, so opening and saving the form while the
        // service is down loses nothing.
        EXPECT_EQ(f.ParamsFromControls(), stored);
    }
}

} // namespace
