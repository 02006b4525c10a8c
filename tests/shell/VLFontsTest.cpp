// Caption fonts per element type and contour-level fonts against the stand-in server.
#include "SettingsTestKit.h"
#include "shell/settings/VLFonts.h"

namespace {
// A caption style with the JSON form of the text styles (a missing sMaxHeight reads as 0).
struct TestStyle
{
    // The table below relies on these defaults: a case that names no font expects "Arial" back,
    // and one that gives no size expects height 12.
    QString Name = QStringLiteral("Arial");
    int Height = 12, MaxHeight = 40, Color = 0;
    bool IsBold = false, IsItalic = false, IsUnderline = false, IsStrikeOut = false;

    QJsonObject ToJSON() const
    {
        // FromJSON reads the same eight names, so a name changed here must change there too, or
        // the round trip through the server loses that field.
        return {{"sName", Name}, {"sHeight", Height}, {"sMaxHeight", MaxHeight}, {"sColor", Color},
                {"sBold", IsBold}, {"sIsItalic", IsItalic}, {"sIsUnderline", IsUnderline}, {"sIsStrikeOut", IsStrikeOut}};
    }
    void FromJSON(const QJsonObject &o)
    {
        // Only the name falls back to the value already held. The other members become 0 or false
        // when absent, so an object with just sHeight 16 keeps "Arial" but resets the colour and
        // the flags.
        Name = o.value("sName").toString(Name);
        Height = o.value("sHeight").toInt();
        MaxHeight = o.value("sMaxHeight").toInt();
        Color = o.value("sColor").toInt();
        IsBold = o.value("sBold").toBool();
        IsItalic = o.value("sIsItalic").toBool();
        IsUnderline = o.value("sIsUnderline").toBool();
        IsStrikeOut = o.value("sIsStrikeOut").toBool();
    }
};

TElemFontLink LinkOf(const QString &metaName, TestStyle &s)
{
    // Both lambdas hold the style by reference, so the style has to outlive the link and any list
    // the link is copied into.
    return {metaName, [&s] { return s.ToJSON(); }, [&s](const QJsonObject &o) { s.FromJSON(o); }};
}

// Broken JSON gives an empty object here rather than an error, so a typing slip in a case's text
// looks like settings that mention no font.
QJsonObject Parse(const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
} // namespace

TEST(CaptionFonts, FlatAndObjectFormsWithNormalisedHeights)
{
    // Flat sizes are multiplied by this factor: 10 * 96 / 72 = 13.33, stored as 13. Heights in the
    // object form are taken as they are, so 18 stays 18.
    const double k96 = 96.0 / 72.0;
    struct Case
    {
        const char *name;
        int startMax; // MaxHeight of the style before reading
        const char *settings;
        double k;
        // Expected values after normalising. A maximum of 0 becomes 15, and a maximum below the
        // height is raised to it: flat 20 and 5 scale to 27 and 7, which ends as 27 and 27. With a
        // factor of 1.5, sizes 3 and 5 give 4.5 and 7.5, rounded to the even 4 and 8.
        int height, maxHeight;
        const char *fontName;
        int color;
    } cases[] = {
        {"flat size 10 at 96 dpi, no max", 0, R"({"Font_Potr_Name": "Tahoma", "Font_Potr_Color": 255, "Font_Potr_Size": 10})",
         k96, 13, 15, "Tahoma", 255},
        {"flat max below size raised", 40, R"({"Font_Potr_Size": 20, "Font_Potr_MaxSize": 5})", k96, 27, 27, "Arial", 0},
        {"flat max above size", 40, R"({"Font_Potr_Size": 9, "Font_Potr_MaxSize": 30})", k96, 12, 40, "Arial", 0},
        {"flat half goes to even (down)", 40, R"({"Font_Potr_Size": 3, "Font_Potr_MaxSize": 5})", 1.5, 4, 8, "Arial", 0},
        {"flat size 0 gives 10", 40, R"({"Font_Potr_Size": 0})", k96, 10, 40, "Arial", 0},
        {"flat name only keeps the built-in heights", 40, R"({"Font_Potr_Name": "Verdana"})", k96, 12, 40, "Verdana", 0},
        {"object form, max below height", 40, R"({"Font_Potr": {"sName": "Times", "sHeight": 18, "sMaxHeight": 9, "sColor": 7}})",
         k96, 18, 18, "Times", 7},
        {"object form without max", 40, R"({"Font_Potr": {"sName": "Times", "sHeight": 8}})", k96, 8, 15, "Times", 0},
        {"object form wins over flat", 40, R"({"Font_Potr": {"sHeight": 16, "sMaxHeight": 30}, "Font_Potr_Size": 40})",
         k96, 16, 30, "Arial", 0},
        {"type not mentioned: built-in values normalised", 0, R"({"Font_Other": {"sHeight": 1}})", k96, 12, 15, "Arial", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestStyle s;
        // Set before reading, because a flat text without a MaxSize member leaves the maximum as
        // it was, apart from normalising.
        s.MaxHeight = c.startMax;
        ReadElemFont(Parse(c.settings), LinkOf("Potr", s), c.k);
        EXPECT_EQ(s.Height, c.height);
        EXPECT_EQ(s.MaxHeight, c.maxHeight);
        EXPECT_EQ(s.Name, QString::fromLatin1(c.fontName));
        EXPECT_EQ(s.Color, c.color);
    }

    // A type without a metadata name is neither read nor normalised.
    TestStyle s;
    // Both values are ones that normalising would change, and the text holds the names an empty
    // metadata name would build, so a missed check for the empty name shows up in either number.
    s.Height = 0;
    s.MaxHeight = -3;
    ReadElemFont(Parse(R"({"Font_": {"sHeight": 30}, "Font__Size": 30})"), LinkOf(QString(), s), k96);
    EXPECT_EQ(s.Height, 0);
    EXPECT_EQ(s.MaxHeight, -3);
}

TEST_F(SettingsFixture, CaptionFontsThroughTheServer)
{
    TestStyle potr, uch, unnamed, gost;
    potr.Name = QStringLiteral("Tahoma");
    potr.Height = 14;
    potr.MaxHeight = 20;
    potr.IsBold = true;
    uch.Color = 0x00FF00;
    // This style has no metadata name, so it must leave no member in the stored text; the key set
    // compared below would show one.
    unnamed.Height = 99;
    gost.IsItalic = true;
    const QVector<TElemFontLink> links{LinkOf("Potr", potr), LinkOf("Uch", uch), LinkOf(QString(), unnamed),
                                       LinkOf("Gost_Kran", gost)};

    // Flat members of an older text are replaced by the object form.
    SetUserText("FontSettings", QStringLiteral("{\"Font_Potr_Size\": 10, \"Font_Old_Name\": \"Arial\"}"));
    SetUserText("Params", QStringLiteral("{\"Raschet_Tochnost\": 0.5}"));
    // The font text is written afresh from the links and not merged: Font_Old_Name belongs to no
    // link and is gone afterwards. The Params text must stay the same to the character.
    ASSERT_TRUE(SaveElemFonts(links));
    const QJsonObject stored = UserJSON("FontSettings");
    EXPECT_EQ(KeysOf(stored), (QSet<QString>{"Font_Potr", "Font_Uch", "Font_Gost_Kran"}));
    EXPECT_EQ(stored.value("Font_Potr").toObject(), potr.ToJSON());
    EXPECT_EQ(UserText("Params"), QStringLiteral("{\"Raschet_Tochnost\": 0.5}"));

    TestStyle potr2, uch2, gost2;
    // Height 1 matches none of the saved heights (14, 12 and 12), so the comparisons below pass
    // only if the load really fills the styles.
    potr2.Height = uch2.Height = gost2.Height = 1;
    // The factor is not 1 on purpose of the check: saved heights are in the object form, and 14
    // must come back as 14, not 19.
    LoadElemFonts({LinkOf("Potr", potr2), LinkOf("Uch", uch2), LinkOf("Gost_Kran", gost2)}, 96.0 / 72.0);
    EXPECT_EQ(potr2.ToJSON(), potr.ToJSON());
    EXPECT_EQ(uch2.ToJSON(), uch.ToJSON());
    EXPECT_EQ(gost2.ToJSON(), gost.ToJSON());

    // The element types come from their owners through the seam.
    ElemFontLinks = [&] { return QVector<TElemFontLink>{LinkOf("Potr", potr2)}; };
    potr2.Height = 3;
    SetUserText("FontSettings", QStringLiteral("{\"Font_Potr_Size\": 12}"));
    LoadElemFonts();
    // No factor is passed to this form of the call, so the exact height is not fixed here; only
    // the normalised bounds are checked.
    EXPECT_GT(potr2.Height, 0);
    EXPECT_GE(potr2.MaxHeight, potr2.Height);
    // The lambda refers to locals of this test and must not stay in the global hook after they are
    // gone.
    ElemFontLinks = nullptr;
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsFixture, CaptionFontsEmptyOrBrokenTextKeepsTheStyles)
{
    for (const char *text : {"", "{not json"}) {
        SCOPED_TRACE(text);
        lines.clear();
        SetUserText("FontSettings", QString::fromUtf8(text));
        TestStyle s;
        // Normalising would replace a height of 0, so finding 0 afterwards proves that the style
        // was left alone entirely.
        s.Height = 0;
        ASSERT_NO_THROW(LoadElemFonts({LinkOf("Potr", s)}, 1.0));
        EXPECT_EQ(s.Height, 0);
        // An empty text is a normal state and reports nothing; a broken one adds one line. The
        // first character is zero only for the empty text.
        EXPECT_EQ(lines.size(), *text ? 1 : 0);
    }
}

TEST_F(SettingsFixture, CaptionFontsRefusedSaveIsReported)
{
    SetUserText("FontSettings", QStringLiteral("{\"Font_Potr\": {}}"));
    RefuseUpdates("FontSettings");
    TestStyle s;
    // A refusal by the server comes back as false with one message, and the earlier text stays in
    // place.
    EXPECT_FALSE(SaveElemFonts({LinkOf("Potr", s)}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка при записи настроек шрифтов!")});
    EXPECT_EQ(UserText("FontSettings"), QStringLiteral("{\"Font_Potr\": {}}"));
}

TEST_F(SettingsFixture, ContourLevelFonts)
{
    KontViews.clear();
    // With no levels loaded the largest size is -1, which cannot be mistaken for a real font size.
    EXPECT_EQ(GetMaxKontFontSize(), -1);
    LoadKonturViews();
    EXPECT_TRUE(KontViews.isEmpty());

    // New rows, an update and a delete, as the settings dialog writes them.
    int id1 = 0, id2 = 0, id3 = 0;
    // The last argument picks the action: 1 inserts and returns the new id through the reference,
    // 3 updates the row with that id, 2 deletes it, and 0 reads.
    DM->AppServer("KonturViews", {VarRef(id1), CurrUserId, 2, 255, 14, QStringLiteral("Tahoma"), 1});
    DM->AppServer("KonturViews", {VarRef(id2), CurrUserId, 1, 0, 10, QStringLiteral("Arial"), 1});
    DM->AppServer("KonturViews", {VarRef(id3), CurrUserId, 3, 0, 30, QStringLiteral("Arial"), 1});
    ASSERT_GT(id1, 0);
    ASSERT_NE(id1, id2);
    DM->AppServer("KonturViews", {id1, CurrUserId, 2, 128, 16, QStringLiteral("Верданa"), 3});
    DM->AppServer("KonturViews", {id3, CurrUserId, 0, 0, 0, 0, 2});

    AddKontView("Лишний", 9, 99, 0); // emptied by the load
    LoadKonturViews();
    ASSERT_EQ(KontViews.size(), 2);
    // Rows arrive ordered by level, not by insertion: level 2 was added first but comes second.
    EXPECT_EQ(KontViews[0].KontLevel, 1);
    EXPECT_EQ(KontViews[0].FontName, QStringLiteral("Arial"));
    EXPECT_EQ(KontViews[1].KontLevel, 2);
    EXPECT_EQ(KontViews[1].FontColor, 128);
    EXPECT_EQ(KontViews[1].FontSize, 16);
    EXPECT_EQ(KontViews[1].FontName, QStringLiteral("Верданa"));
    // The size 30 of the deleted row and the old 14 of the updated one must both be out of the
    // list, leaving 10 and 16.
    EXPECT_EQ(GetMaxKontFontSize(), 16);
    // The load has to close the shared dataset it used.
    EXPECT_FALSE(DM->cdsDop.Active());

    // Another user's rows are out of reach; an unknown row cannot be updated.
    EXPECT_ANY_THROW(DM->AppServer("KonturViews", {0, CurrUserId + 1, 0, 0, 0, QString(), 0}));
    // This id belonged to the row deleted above, so there is nothing left to update.
    EXPECT_ANY_THROW(DM->AppServer("KonturViews", {id3, CurrUserId, 1, 1, 1, QStringLiteral("x"), 3}));
    EXPECT_ANY_THROW(DM->AppServer("KonturViews", {0, CurrUserId, 0, 0, 0, QString(), 7}));
    // The list is global, so it is emptied for the tests that follow.
    KontViews.clear();
}

TEST_F(SettingsFixture, CaptionSeparatorsStoredPerUser)
{
    QString house = QStringLiteral(", д."), block = QStringLiteral(", к."), structure = QStringLiteral(", с."), vvod = QStringLiteral("/");
    // Here 2 stores the four separators and 0 reads them back into the referenced strings.
    DM->AppServer("CaptionDeviders", {2, VarRef(house), VarRef(block), VarRef(structure), VarRef(vvod)});
    QString h, b, s, v;
    DM->AppServer("CaptionDeviders", {0, VarRef(h), VarRef(b), VarRef(s), VarRef(v)});
    EXPECT_EQ(QStringList({h, b, s, v}), QStringList({house, block, structure, vvod}));
    // The same separators must also show up as columns of the user's parameter row, here checked
    // on the block one.
    DM->AppServer("GetUserParams", {0});
    DM->cdsPotrSystem.Open();
    EXPECT_EQ(DM->cdsPotrSystem.FieldByName("cdBlock").AsString(), block);
    DM->cdsPotrSystem.Close();
}
