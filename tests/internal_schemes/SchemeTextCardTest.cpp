// The scheme text card against the stand-in: the caption check box by the owner's kind, the font
// group by the style's kind, "Style" read back by python3 json, a shared style writing an empty
// text, a size that is no whole number refused with the input kept, a cancelled colour dialog,
// and one working copy of the style across showings.
#include "ExternalTool.h"
#include "GostServerFixture.h"
#include "ModalDriver.h"
#include "internal_schemes/cards/EL_Text_Passport.h"
#include "internal_schemes/cards/GostPassportsManager.h"
#include "internal_schemes/elements/ElectroShina.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "styles/SchemObjectsStyle.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace {

class SchemeTextCard : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        // Found by caption so that no test depends on the number. A caption that is not there
        // would give 0 through toInt.
        TkSchem = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
        TpSchem = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТП-1'")).toInt();
    }
    // The card has no parent widget and belongs to the returned pointer. It works on Text itself,
    // so the host that holds the text has to be declared before the card and outlive it.
    std::unique_ptr<TEl_Text_PasspForm> Card(TGostSchemeText *Text, TGostPassportsManager *M = nullptr)
    {
        auto f = std::make_unique<TEl_Text_PasspForm>(nullptr, M, false);
        f->Init(Text);
        return f;
    }
    // The column name is pasted into the statement because SQL cannot bind an identifier; the id
    // is bound. Pass only column names written out in the test.
    QVariant State(int Id, const char *Column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Column)), {Id});
    }

    int TkSchem = 0, TpSchem = 0;
    // Built together with the fixture, so it is in place before SetUp and before a test reads an
    // element.
    TGostClassesInstalled classes;
};

} // namespace

TEST_F(SchemeTextCard, TheCaptionBoxShowsForAnElementsCaptionAndTheFontGroupForAPersonalStyle)
{
    TRecordingSchemeHost tk(stKamera, TkSchem);
    // The owner is read before its caption and the returned pointer is dropped: what matters is
    // that the valve is in the host when text 9330 is read.
    ReadBack<TIstok_ZadObj>(tk, kobZad, 3);
    auto *caption = ReadBack<TGostSchemeText>(tk, gobText, 9330);
    auto *free = ReadBack<TGostSchemeText>(tk, gobText, 9336);
    TRecordingSchemeHost tp(stElectric, TpSchem);
    ReadBack<TElectro_Shina>(tp, eobShina, 9301);
    auto *bar = ReadBack<TGostSchemeText>(tp, gobText, 9308);
    // The third case is about a caption with an owner, so the test stops here if the bar was not
    // found.
    ASSERT_NE(bar->Owner(), nullptr);
    // Changed in the table after the text was read, so the text in memory knows nothing of the 0.
    // If the save wrote a box value for this caption, the check after the loop could catch it.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET ByParent = 0 WHERE IdObject = 1 AND Id = 9308"));
    // The two flags vary independently: the owner decides the box and the style decides the font
    // group. The bus bar's caption has neither, which shows that having an owner alone does not
    // bring up the box.
    const struct
    {
        const char *name;
        TGostSchemeText *text;
        bool captionBox, fontGroup;
    } cases[] = {{"a valve's caption", caption, true, false}, {"a free text", free, false, true}, {"a bus bar's caption", bar, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto f = Card(c.text);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Надпись"));
        // isHidden gives the box's own state. isVisible would also need the card on screen, and
        // this test never shows it.
        EXPECT_EQ(!f->ByParentCB->isHidden(), c.captionBox);
        EXPECT_EQ(f->FontSettingsGB->isEnabled(), c.fontGroup);
        // The added sign gives the save something to write: "З-1" becomes "З-1+", which is looked
        // up in the table after the loop.
        f->NameEdit->setText(f->NameEdit->text() + QStringLiteral("+"));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
        EXPECT_EQ(c.text->StoredText(), f->NameEdit->text());
    }
    EXPECT_EQ(State(9308, "ByParent").toInt(), 0) << "the hidden box writes nothing";
    EXPECT_EQ(State(9330, "Style").toString(), QString()) << "a shared style stays shared";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 9330")).toString(), QStringLiteral("З-1+"));
    // The valve's caption box cleared: stored and taken by the text.
    auto f = Card(caption);
    EXPECT_TRUE(f->ByParentCB->isChecked());
    f->ByParentCB->setChecked(false);
    f->ApplyBtnClick();
    EXPECT_EQ(State(9330, "ByParent").toInt(), 0);
    EXPECT_FALSE(caption->ByParent());
}

TEST_F(SchemeTextCard, APersonalStyleIsStoredAsItsJsonAndTakenByTheText)
{
    TRecordingSchemeHost tk(stKamera, TkSchem);
    auto *text = ReadBack<TGostSchemeText>(tk, gobText, 9336);
    auto f = Card(text);
    EXPECT_EQ(f->FontsCB->currentText(), QStringLiteral("Arial"));
    EXPECT_EQ(f->HeightEdit->text(), QStringLiteral("16"));
    EXPECT_TRUE(f->BoldCB->isChecked());
    EXPECT_EQ(f->ShownColor(), 8388608);
    // An untouched save writes nothing.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE ON ElemsSchemsState BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_state"));
    // A size that is no whole number: named, nothing sent, the input kept.
    for (const char *typed : {"", "abc", "0"}) {
        // The messages add up, so they are cleared before each round to make the count of two
        // exact: one naming the field, one for the failed save.
        talk.Clear();
        f->HeightEdit->setText(QString::fromLatin1(typed));
        f->ItalicCB->setChecked(true);
        f->ApplyBtnClick();
        ASSERT_EQ(talk.Boxes.size(), 2) << typed;
        EXPECT_TRUE(talk.Boxes[0].contains(QStringLiteral("\"Размер\""))) << talk.Boxes[0].toStdString();
        EXPECT_EQ(talk.Boxes[1], QStringLiteral("Ошибка сохранения"));
        EXPECT_EQ(f->HeightEdit->text(), QString::fromLatin1(typed));
        EXPECT_FALSE(text->Italic());
    }
    talk.Clear();
    f->HeightEdit->setText(QStringLiteral("14"));
    f->BoldCB->setChecked(false);
    f->UnderCB->setChecked(true);
    // Typed in and not picked from the list, so the font need not be installed where the test
    // runs.
    f->FontsCB->setEditText(QStringLiteral("Courier New"));
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    EXPECT_EQ(text->Height(), 14);
    EXPECT_FALSE(text->Bold());
    // Italic was ticked during the refused saves and is not touched since; the card kept it and
    // this save takes it.
    EXPECT_TRUE(text->Italic());
    EXPECT_TRUE(text->Underline());
    EXPECT_EQ(text->FontName(), QStringLiteral("Courier New"));
    const auto out = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys
o = json.loads(sys.stdin.read())
print(sorted(o.keys()))
print(o['sName'], o['sHeight'], o['sMaxHeight'], o['sColor'], o['sBold'], o['sIsItalic'], o['sIsUnderline'], o['sIsStrikeOut'])
)")},
                                     State(9336, "Style").toString());
    // Without a result from python3 the comparison is skipped. Python prints True and False only
    // for real JSON booleans, so flags stored as 1 and 0 would fail here.
    if (out)
        EXPECT_EQ(out->trimmed(), QStringLiteral("['sBold', 'sColor', 'sHeight', 'sIsItalic', 'sIsStrikeOut', 'sIsUnderline', 'sMaxHeight', 'sName']\n"
                                                 "Courier New 14 0 8388608 False True True False"));
}

TEST_F(SchemeTextCard, ACancelledColourLeavesTheColourAndShowingsKeepOneWorkingCopy)
{
    TRecordingSchemeHost tk(stKamera, TkSchem);
    auto *text = ReadBack<TGostSchemeText>(tk, gobText, 9336);
    // Declared before the card, so the card is destroyed first and the manager is still there at
    // that moment.
    TGostPassportsManager m;
    auto f = Card(text, &m);
    f->show();
    {
        // The driver has to exist before the click, because the click does not return until the
        // dialog is closed. The check of d.seen proves that a dialog did open; otherwise an
        // unchanged colour would say nothing.
        ModalDriver d([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        f->ColorSh->click();
        EXPECT_FALSE(d.seen.isEmpty());
    }
    EXPECT_EQ(f->ShownColor(), 8388608);
    {
        ModalDriver d([](QWidget *w) {
            if (auto *c = qobject_cast<QColorDialog *>(w))
                c->setCurrentColor(QColor(0, 0, 255));
            static_cast<QDialog *>(w)->accept();
        });
        f->ColorSh->click();
    }
    // Pure blue, QColor(0, 0, 255), comes out as 0xFF0000: blue sits in the high byte and red in
    // the low one. By the same order the stored 8388608, or 0x800000, is blue at 128.
    EXPECT_EQ(f->ShownColor(), 0xFF0000);
    EXPECT_EQ(text->Color(), 8388608) << "nothing taken before a save";
    // Kept as an address to compare after three rounds of hiding and showing. A copy made anew
    // from the text on showing would lose the unsaved colour, which the last check catches even if
    // the address happened to be reused.
    const TSOTextStyle *copy = f->WorkingStyle();
    for (int i = 0; i < 3; ++i) {
        m.HideEverything();
        m.ShowEverything();
    }
    EXPECT_EQ(f->WorkingStyle(), copy);
    EXPECT_EQ(f->ShownColor(), 0xFF0000) << "the choice survives the showings";
}
