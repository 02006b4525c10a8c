// The styles in the program's start-up: the three loading steps in their order, and the caption
// styles of the element types in the caption-font store.
#include "../StylesTestKit.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/MainHooks.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/forms/StylesInstall.h"
#include <QJsonDocument>
#include <atomic>

namespace {

struct StylesInstall : StylesServerTest
{
    void SetUp() override
    {
        StylesServerTest::SetUp();
        CurrUserId = 1;
        saved = MainHooks;
        InstallStyles([this] { ++repaints; });
    }
    void TearDown() override
    {
        MainHooks = saved;
        StylesServerTest::TearDown();
    }
    TMainHooks saved;
    int repaints = 0;
};

} // namespace

TEST_F(StylesInstall, LoadingStepsFillTheLibrariesFromTheDemoData)
{
    // the first step asks for the three lists at once; each step takes its answer (none is
    // asked for twice)
    auto served = std::make_shared<std::atomic<int>>(0);
    srv.Run([served](ServerEngine &e) {
        for (const char *name : {"LineStyles", "Symbols"}) {
            ServerMethod original = e.Methods().Find(QString::fromLatin1(name))->method;
            e.Methods().Replace(QString::fromLatin1(name), [served, original](MethodContext &c) {
                ++*served;
                return original(c);
            });
        }
    });
    CallHook(MainHooks.LoadLineStyles);
    EXPECT_EQ(DM->AheadWaiting(), 2);
    CallHook(MainHooks.LoadSymbols);
    EXPECT_EQ(DM->AheadWaiting(), 1);
    CallHook(MainHooks.LoadFillStyles);
    EXPECT_EQ(DM->AheadWaiting(), 0);
    EXPECT_EQ(served->load(), 3);
    EXPECT_EQ(LineStylesManadger.Styles.size(), 3u);
    EXPECT_EQ(FillStylesManadger.Styles.size(), 2u);
    QVector<int> types;
    for (const TObjTypeSymbols &s : SymbolsManadger.Symbols)
        types << s.aType;
    EXPECT_EQ(types, (QVector<int>{3, 4, 10, 0}));
    // every demo style reads and has something to draw
    for (const auto &l : LineStylesManadger.Styles)
        EXPECT_GT(l->LayersCount(), 0) << l->Caption.toStdString();
    for (const auto &f : FillStylesManadger.Styles)
        EXPECT_FALSE(f->Image.isNull()) << f->Caption.toStdString();
    for (const TObjTypeSymbols &s : SymbolsManadger.Symbols)
        for (const auto &sym : s.Items)
            EXPECT_FALSE(sym->Figures().empty()) << sym->Caption().toStdString();
    TSymbol *valve = SymbolsManadger.GetByType(10).value(0);
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->PivotsCount(), 2);
    EXPECT_EQ(valve->GetPivotCod(1), QStringLiteral("out"));
}

TEST_F(StylesInstall, CaptionFontsReachTheRegistryStyles)
{
    const QJsonObject stored{{"Font_TKUzel", QJsonObject{{"sName", "Verdana"}, {"sHeight", 14}, {"sMaxHeight", 20},
                                                        {"sColor", 255}, {"sBold", true}, {"sIsItalic", false},
                                                        {"sIsUnderline", true}, {"sIsStrikeOut", false}}}};
    Exec(QStringLiteral("UPDATE Users SET FontSettings = ? WHERE Id = 1"),
         {QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact))});
    TSOTextStyle &chamber = *ObjTypes()[obTKam].fontStyle;
    TSOTextStyle before(0, 0, false);
    before.Assign(chamber);
    LoadElemFonts();
    EXPECT_EQ(chamber.Name, QStringLiteral("Verdana"));
    EXPECT_EQ(chamber.Height, 14);
    EXPECT_EQ(chamber.MaxHeight, 20);
    EXPECT_EQ(chamber.Color, 255);
    EXPECT_TRUE(chamber.IsBold);
    EXPECT_TRUE(chamber.IsUnderline);
    // a type the text does not mention keeps its built-in style
    EXPECT_EQ(ObjTypes()[obZad].fontStyle->Name, QStringLiteral("Arial"));

    chamber.Height = 18;
    chamber.IsItalic = true;
    ASSERT_TRUE(SaveElemFonts());
    const QJsonObject saved =
        QJsonDocument::fromJson(Scalar(QStringLiteral("SELECT FontSettings FROM Users WHERE Id = 1")).toString().toUtf8()).object();
    const QJsonObject written = saved.value("Font_TKUzel").toObject();
    EXPECT_EQ(written.value("sName").toString(), QStringLiteral("Verdana"));
    EXPECT_EQ(written.value("sHeight").toInt(), 18);
    EXPECT_TRUE(written.value("sIsItalic").toBool());
    EXPECT_TRUE(saved.contains("Font_Zad"));
    EXPECT_FALSE(saved.contains("Font_")); // the nil type has no metadata name

    // the registry's styles back to their built-in values for other tests
    chamber.Assign(before);
}
