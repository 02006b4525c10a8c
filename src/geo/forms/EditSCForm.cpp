/*
 * Edits one coordinate system: its caption, EPSG code, Proj4 definition, coefficient and affine
 * parameters. FormShow turns a row of DM->cdsSpisok into field texts, and btnOkClick checks the
 * texts and writes them to a row of DM->cdsDop. Code 0 in the row means a local system, which is
 * how the local tick survives a save and reload. The affine numbers travel as one JSON string,
 * whose keys come from a table used in both directions.
 */
#include "geo/forms/EditSCForm.h"
#include "shell/server/ClientDataModul.h"
#include "geo/Proj4.h"
#include "geo/forms/SysCoordBaseForm.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Ties a JSON key to the form field holding its number, through a pointer to member, so one static
// table serves every instance of the form.
struct TAffineKey
{
    const char *json;
    QLineEdit *TEditSCForm::*edit;
};
// Loading and saving both walk this table, so a parameter added here is read and written alike.
// Renaming a key makes values stored under the old name load as 0.
const TAffineKey AffineKeys[] = {
    {"M11", &TEditSCForm::edM11}, {"M12", &TEditSCForm::edM12}, {"M21", &TEditSCForm::edM21},
    {"M22", &TEditSCForm::edM22}, {"dX", &TEditSCForm::edDX},   {"dY", &TEditSCForm::edDY},
    {"XOffset", &TEditSCForm::edXOffset}, {"YOffset", &TEditSCForm::edYOffset},
};
} // namespace

TEditSCForm::TEditSCForm(QWidget *parent) : TSCDialog(parent)
{
    setObjectName(QStringLiteral("EditSCForm"));
    setWindowTitle(QStringLiteral("Проекция"));
    auto number = [this](const char *def) {
        auto *e = new QLineEdit(QString::fromLatin1(def), this);
        SCMakeNumberField(e);
        return e;
    };
    edCaption = new QLineEdit(this);
    cbVisible = new QCheckBox(QStringLiteral("Видимая"), this);
    cbVisible->setChecked(true);
    edEPSG = new QLineEdit(this);
    // Nine digits at most keep the code within int: 999999999 is below 2147483647. Empty text
    // passes the validator as well, so btnOkClick has to test for it.
    edEPSG->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edEPSG));
    edProj4 = new QLineEdit(this);
    edKoef = number("1");
    cbLocal = new QCheckBox(QStringLiteral("Локальная"), this);
    gbAffine = new QGroupBox(QStringLiteral("Аффиннные преобразования"), this);
    cbUseAffine = new QCheckBox(QStringLiteral("Использовать"), gbAffine);
    edM11 = number("1");
    edM12 = number("1");
    edM21 = number("1");
    edM22 = number("1");
    edDX = number("0");
    edDY = number("0");
    edXOffset = number("0");
    edYOffset = number("0");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), edCaption);
    form->addRow(QString(), cbVisible);
    form->addRow(QStringLiteral("EPSG"), edEPSG);
    form->addRow(QStringLiteral("Proj4"), edProj4);
    form->addRow(QStringLiteral("Коэффициент"), edKoef);
    form->addRow(QString(), cbLocal);
    auto *grid = new QGridLayout(gbAffine);
    grid->addWidget(cbUseAffine, 0, 0, 1, 4);
    const std::pair<const char *, QLineEdit *> cells[] = {
        {"М11", edM11}, {"М12", edM12}, {"М21", edM21}, {"М22", edM22},
        {"dX", edDX}, {"dY", edDY}, {"поправка X", edXOffset}, {"поправка Y", edYOffset},
    };
    int i = 0;
    for (const auto &[cap, edit] : cells) {
        // Two pairs of caption and field per row, below the tick box in row 0. For i = 5 (dY) the
        // row is 1 + 5 / 2 = 3, with the caption in column 2 and the field in column 3. The
        // captions contain Cyrillic, hence fromUtf8.
        grid->addWidget(new QLabel(QString::fromUtf8(cap), gbAffine), 1 + i / 2, (i % 2) * 2);
        grid->addWidget(edit, 1 + i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(gbAffine);
    lay->addLayout(ButtonRow());
    resize(520, 400);
}

void TEditSCForm::FormShow()
{
    // Unlike the category editor, 0 is looked up here as an ordinary Id; only negative values mean
    // a new system.
    if (Id < 0)
        return;
    SCGuarded([this] {
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {Id, 0, 2});
        ds.Open();
        if (ds.IsEmpty())
            return;
        auto f = [&ds](const char *name) -> TField & { return ds.FieldByName(QString::fromLatin1(name)); };
        edCaption->setText(f("Caption").AsString());
        cbVisible->setChecked(f("IsVisible").AsBoolean());
        const int code = f("Code").AsInteger();
        cbLocal->setChecked(code == 0);
        edKoef->setText(SCFloatToStr(f("Koef").AsFloat()));
        // For a local system the EPSG and Proj4 fields are left as the constructor made them,
        // since a zero code would otherwise show up as a typed "0".
        if (code != 0) {
            edEPSG->setText(QString::number(code));
            edProj4->setText(f("Proj4").AsString());
        }
        cbUseAffine->setChecked(f("UseAffine").AsBoolean());
        const QString json = f("AffineParams").AsString();
        // With no stored parameters the constructor's defaults remain. Once there is a document, a
        // key absent from it sets its field to 0, not to that default.
        if (!json.trimmed().isEmpty()) {
            const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
            for (const TAffineKey &k : AffineKeys)
                (this->*k.edit)->setText(SCFloatToStr(o.value(QLatin1String(k.json)).toDouble(0)));
        }
    });
}

void TEditSCForm::btnOkClick()
{
    if (edCaption->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        edCaption->setFocus();
        return;
    }
    const bool ok = SCGuarded([this] {
        // Every number is read before anything reaches the server.
        const double koef = SCFieldNumber(edKoef);
        QJsonObject aff;
        for (const TAffineKey &k : AffineKeys)
            aff.insert(QLatin1String(k.json), SCFieldNumber(this->*k.edit));
        const bool local = cbLocal->isChecked();
        int code = 0;
        if (!local) {
            bool codeOk = false;
            code = edEPSG->text().trimmed().toInt(&codeOk);
            // Zero is refused because FormShow would read it back as a local system. This check
            // and the Proj4 probe are skipped for local systems, whose two fields are not stored.
            if (!codeOk || code <= 0)
                throw ESCConvertError(QStringLiteral("Не задан код EPSG!"));
            // A trial object built from the typed text shows whether the definition can be used
            // before the row is requested. The user gets ErrorText, while the log gets Definition
            // and Reason.
            const TProj4 probe(edProj4->text());
            if (!probe.Valid()) {
                qCWarning(lcProj4).noquote() << "definition refused:" << probe.Definition() << ":" << probe.Reason();
                throw ESCConvertError(QStringLiteral("Неверное определение проекции!\n%1").arg(probe.ErrorText()));
            }
        }

        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {Id, QString::number(IdCat), 3});
        ds.Open();
        if (ds.IsEmpty())
            throw EDatabaseError(QStringLiteral("Проекция не найдена!"));
        // Keeps the row's own Id, so that a repeated press after an exception further down
        // addresses this row rather than -1.
        Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        auto f = [&ds](const char *name) -> TField & { return ds.FieldByName(QString::fromLatin1(name)); };
        ds.Edit();
        f("Caption").SetAsString(edCaption->text());
        f("IsVisible").SetAsBoolean(cbVisible->isChecked());
        f("Koef").SetAsFloat(koef);
        f("Code").SetAsInteger(code);
        f("Proj4").SetAsString(local ? QString() : edProj4->text());
        f("UseAffine").SetAsBoolean(cbUseAffine->isChecked());
        // The parameters are stored even when the affine tick is off, so switching it back on
        // later finds the same numbers.
        f("AffineParams").SetAsString(QString::fromUtf8(QJsonDocument(aff).toJson(QJsonDocument::Compact)));
        ds.Post();
        ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!"));
    });
    if (ok)
        accept();
}
