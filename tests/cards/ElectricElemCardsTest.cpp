// The cards of the power source, pole, coupling, duct and input distribution device against the
// stand-in server: every field stored and read back, fixed lists by index, lists of books keeping
// an untouched stored id, the viewer's read-only card, the printouts read by pdftotext.
#include "CardKit.h"
#include "ExternalTool.h"
#include "UserTalk.h"
#include "cards/electric/EL_ElemDat.h"
#include "shell/settings/VLSettings.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBookBooks.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

// Ties a card kind to the Tip code of its elements in Schem and to the table holding the kind's
// own fields.
struct TKindCase
{
    TObjType kind;
    int tip;
    const char *table;
};
// The order matters: tests pick kinds by index, and the printout labels run parallel to this
// array.
const TKindCase kKinds[] = {{obEL_IST, 302, "EL_ISTInfo"},
                            {obEL_Opora, 303, "EL_OporaInfo"},
                            {obEL_Mufta, 304, "EL_MuftaInfo"},
                            {obEL_Truba, 305, "EL_TrubaInfo"},
                            {obEL_VRU, 307, "EL_VRUInfo"}};

// One form class serves all five kinds and describes its fields in Member.Fields, so the tests can
// walk that list and reach each widget through Control() by field name. Open() loads a card,
// Stored() reads a field back by SQL, and the fixture deletes the cards afterwards.
class ElectricElemCards : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // Registered before any card opens, as the lists of books depend on the reference books.
        RegisterRefBooks();
    }
    void TearDown() override
    {
        for (QPointer<TEL_ElemDatForm> &c : fOwn)
            delete c.data();
        CardFixture::TearDown();
    }
    // The first element of the type code, its card loaded by ids.
    TEL_ElemDatForm *Open(const TKindCase &K, int *Id = nullptr)
    {
        // Taking the smallest id makes repeated calls return the same element, which is what lets
        // a second card check what the first one saved. With no element of the type MIN gives
        // NULL, which turns into 0.
        const int id = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = ?"), {K.tip}).toInt();
        const int kontur = Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt();
        if (Id)
            *Id = id;
        auto *card = new TEL_ElemDatForm(nullptr, K.kind);
        fOwn << card;
        card->Init(id, 1, 6, kontur, K.kind);
        return card;
    }
    // Some fields live in the common Schem row and the others in the kind's table, and F.Schema
    // tells which. Column and table names cannot be bound as SQL parameters, so they are inserted
    // into the text and only the id is bound.
    QVariant Stored(const TKindCase &K, const TElField &F, int Id)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?")
                          .arg(QLatin1String(F.Field), F.Schema ? QStringLiteral("Schem") : QString::fromLatin1(K.table)),
                      {Id});
    }
    QList<QPointer<TEL_ElemDatForm>> fOwn;
};

// Every field of the five cards: a value typed or chosen, stored as the field's type, shown again
// by a new card.
TEST_F(ElectricElemCards, EveryFieldIsStoredAndReadBack)
{
    for (const TKindCase &k : kKinds) {
        SCOPED_TRACE(k.table);
        int id = 0;
        TEL_ElemDatForm *card = Open(k, &id);
        ASSERT_GT(id, 0);
        QMap<QString, QString> shown;
        for (const TElField &f : card->Member.Fields) {
            QWidget *w = card->Control(QString::fromLatin1(f.Field));
            ASSERT_NE(w, nullptr) << f.Field;
            switch (f.Kind) {
            // Formatted with the current locale, because the box is filled as a user would type
            // it.
            case TElFieldKind::Number: static_cast<QLineEdit *>(w)->setText(QLocale().toString(12.5)); break;
            case TElFieldKind::Digits: static_cast<QLineEdit *>(w)->setText(QStringLiteral("7")); break;
            case TElFieldKind::Text: static_cast<QLineEdit *>(w)->setText(QStringLiteral("ТМ-2")); break;
            case TElFieldKind::Memo: static_cast<QPlainTextEdit *>(w)->setPlainText(QStringLiteral("строка 1\nстрока 2")); break;
            case TElFieldKind::Date: static_cast<QLineEdit *>(w)->setText(QStringLiteral("03.04.2019")); break;
            case TElFieldKind::Check: {
                auto *c = static_cast<QCheckBox *>(w);
                // Inverted rather than set, so that the saved value differs from the loaded one
                // whatever that was.
                c->setChecked(!c->isChecked());
                break;
            }
            case TElFieldKind::Fixed:
            case TElFieldKind::Book: {
                auto *c = static_cast<QComboBox *>(w);
                ASSERT_GT(c->count(), 1) << f.Field;
                // Picks the last entry, or the one before it if the last is already selected, so
                // the choice always changes. With four entries, index 1 goes to 3 and index 3 goes
                // to 2. This needs at least two entries, hence the assertion above.
                c->setCurrentIndex(c->currentIndex() == c->count() - 1 ? c->count() - 2 : c->count() - 1);
                break;
            }
            }
        }
        // Taken before the save, so the comparison with the new card covers the whole way from
        // widgets to database and back.
        const QMap<QString, QString> texts = card->PrintTexts();
        TUserTalk talk;
        ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(u'|').toStdString();
        for (const TElField &f : card->Member.Fields) {
            SCOPED_TRACE(f.Field);
            QWidget *w = card->Control(QString::fromLatin1(f.Field));
            const QVariant v = Stored(k, f, id);
            switch (f.Kind) {
            case TElFieldKind::Number: EXPECT_DOUBLE_EQ(v.toDouble(), 12.5); break;
            case TElFieldKind::Digits: EXPECT_EQ(v.toInt(), 7); break;
            case TElFieldKind::Text: EXPECT_EQ(v.toString(), QStringLiteral("ТМ-2")); break;
            case TElFieldKind::Memo: EXPECT_EQ(v.toString(), QStringLiteral("строка 1\nстрока 2")); break;
            // The date is typed day first and stored year first: 03.04.2019 becomes 2019-04-03.
            // Only the start is compared, so a time part after it does no harm.
            case TElFieldKind::Date: EXPECT_TRUE(v.toString().startsWith(QStringLiteral("2019-04-03"))) << v.toString().toStdString(); break;
            case TElFieldKind::Check: EXPECT_EQ(v.toInt() != 0, static_cast<QCheckBox *>(w)->isChecked()); break;
            case TElFieldKind::Fixed:
            // The entry's own data is what gets stored, not its position in the list.
            case TElFieldKind::Book: EXPECT_EQ(v.toInt(), static_cast<QComboBox *>(w)->currentData().toInt()); break;
            }
        }
        // A new card shows what was stored.
        TEL_ElemDatForm *again = Open(k);
        // Comparing the print texts checks all the fields at once, in the form the user sees them.
        EXPECT_EQ(again->PrintTexts(), texts);
    }
}

// Fixed lists show the stored index; lists of books show "Не указано" for 0 and nothing for -1 or
// an id the book lacks, and a save that does not touch them keeps what was stored.
TEST_F(ElectricElemCards, ListsKeepWhatTheUserDidNotTouch)
{
    // Tip means two things here: in Schem it is the element's type code, such as 303, while in
    // EL_OporaInfo and EL_MuftaInfo it is a field of the card.
    const int pole = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 303")).toInt();
    const int mufta = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 304")).toInt();
    srv.Exec(QStringLiteral("UPDATE EL_OporaInfo SET Tip = 3, Material = 0, Prin = -1 WHERE IdObject = 1 AND Id = %1").arg(pole));
    // 987654 stands for an id that the book does not hold, so the list has no entry to select.
    srv.Exec(QStringLiteral("UPDATE EL_MuftaInfo SET GiluSost = 2, Tip = 987654 WHERE IdObject = 1 AND Id = %1").arg(mufta));
    TEL_ElemDatForm *p = Open(kKinds[1]);
    EXPECT_EQ(static_cast<QComboBox *>(p->Control(QStringLiteral("Tip")))->currentText(), QStringLiteral("угловая"));
    EXPECT_EQ(static_cast<QComboBox *>(p->Control(QStringLiteral("Material")))->currentText(), QStringLiteral("Не указано"));
    EXPECT_EQ(static_cast<QComboBox *>(p->Control(QStringLiteral("Prin")))->currentIndex(), -1);
    // Editing the note gives the save something to write while the three lists stay untouched.
    static_cast<QPlainTextEdit *>(p->Control(QStringLiteral("DopInfo")))->setPlainText(QStringLiteral("осмотрена"));
    ASSERT_TRUE(p->SaveData());
    // Joining the columns checks them in one query. In SQL a NULL in any of them makes the whole
    // result NULL, so a value lost on saving fails the comparison as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || '/' || Material || '/' || Prin || '/' || DopInfo FROM EL_OporaInfo WHERE IdObject = 1 AND Id = ?"),
                     {pole}).toString(),
              QStringLiteral("3/0/-1/осмотрена"));
    TEL_ElemDatForm *m = Open(kKinds[2]);
    EXPECT_EQ(static_cast<QComboBox *>(m->Control(QStringLiteral("GiluSost")))->currentText(), QStringLiteral("закорочены"));
    EXPECT_EQ(static_cast<QComboBox *>(m->Control(QStringLiteral("Tip")))->currentIndex(), -1);
    // "Не указано" chosen stores 0.
    static_cast<QComboBox *>(m->Control(QStringLiteral("Tip")))->setCurrentIndex(0);
    ASSERT_TRUE(m->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || '/' || GiluSost FROM EL_MuftaInfo WHERE IdObject = 1 AND Id = ?"), {mufta}).toString(),
              QStringLiteral("0/2"));
}

// A number the field cannot take is refused naming the field; nothing is stored.
TEST_F(ElectricElemCards, ANumberTheFieldCannotTakeIsRefused)
{
    int id = 0;
    TEL_ElemDatForm *card = Open(kKinds[0], &id);
    const QString before = Scalar(QStringLiteral("SELECT UA FROM EL_ISTInfo WHERE IdObject = 1 AND Id = ?"), {id}).toString();
    // A lone minus is a possible start of a number but not a number. setText does not apply a line
    // edit's validator, so the text gets through to the save, which has to refuse it.
    static_cast<QLineEdit *>(card->Control(QStringLiteral("UA")))->setText(QStringLiteral("-"));
    TUserTalk talk;
    EXPECT_FALSE(card->SaveData());
    ASSERT_EQ(talk.Boxes.size(), 1);
    // The box must name the field by its caption on the card, not by the column name UA.
    EXPECT_TRUE(talk.Boxes[0].contains(QStringLiteral("Ua, кВ"))) << talk.Boxes[0].toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UA FROM EL_ISTInfo WHERE IdObject = 1 AND Id = ?"), {id}).toString(), before);
}

// With name checking on, the name of another pole asks first; "Нет" stores nothing. An unchanged
// name leaves the caption alone.
TEST_F(ElectricElemCards, TheNameOfAnotherPoleAsksFirst)
{
    int id = 0;
    TEL_ElemDatForm *card = Open(kKinds[1], &id);
    const QString other = Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Tip = 303 AND Id <> ?"), {id}).toString();
    // Without a second pole there is no name to clash with, and the test would prove nothing.
    ASSERT_FALSE(other.isEmpty());
    const QString own = card->NameEdit->text();
    // ParamSet is shared by the whole program, so the switch is turned back off right after the
    // save, before the results are checked.
    ParamSet.CheckNames = true;
    TUserTalk talk;
    talk.DefaultAnswer = false;
    card->NameEdit->setText(other);
    // A second edit, unrelated to the name, shows that declining stops the whole save and not just
    // the renaming.
    static_cast<QLineEdit *>(card->Control(QStringLiteral("Stoiki")))->setText(QStringLiteral("3"));
    EXPECT_FALSE(card->SaveData());
    ParamSet.CheckNames = false;
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Элемент с таким наименованием уже существует! Продолжить?")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toString(), own);
    EXPECT_NE(Scalar(QStringLiteral("SELECT Stoiki FROM EL_OporaInfo WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 3);
}

// The printouts: the title, the labels as the templates spell them, check boxes as "Да"/"Нет".
TEST_F(ElectricElemCards, Printouts)
{
    QTemporaryDir dir;
    // One label per kind, in the order of kKinds.
    const char *const labels[] = {"Uа, кВ", "Совместная подвеска", "Состояние жил концевых муфт", "Длина, м", "Количество секций"};
    for (int i = 0; i < int(std::size(kKinds)); ++i) {
        SCOPED_TRACE(kKinds[i].table);
        TEL_ElemDatForm *card = Open(kKinds[i]);
        if (kKinds[i].kind == obEL_Opora) {
            // The two boxes get opposite states, so the printout has to show "Да" for one and
            // "Нет" for the other, whatever is stored.
            static_cast<QCheckBox *>(card->Control(QStringLiteral("HasDefense")))->setChecked(true);
            static_cast<QCheckBox *>(card->Control(QStringLiteral("IsPodveska")))->setChecked(false);
        }
        auto rs = card->Report();
        const std::optional<QString> text = PdfText(*rs, dir.filePath(QStringLiteral("card%1.pdf").arg(i)));
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        // Runs of spaces and line breaks become single spaces, so a label or title wrapped in the
        // PDF can still be found as one string.
        const QString t = text->simplified();
        EXPECT_TRUE(t.contains(QString::fromUtf8(card->Member.Title))) << t.toStdString();
        EXPECT_TRUE(t.contains(QString::fromUtf8(labels[i]))) << t.toStdString();
        EXPECT_TRUE(t.contains(card->NameEdit->text())) << t.toStdString();
        if (kKinds[i].kind == obEL_Opora) {
            EXPECT_TRUE(t.contains(QStringLiteral("Грозозащита: Да"))) << t.toStdString();
            EXPECT_TRUE(t.contains(QStringLiteral("Совместная подвеска: Нет"))) << t.toStdString();
        }
    }
}

} // namespace
