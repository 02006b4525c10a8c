/*
 * Asks for a period of two years and hands it back only when it is valid. OkBtnClick passes both
 * texts to CheckYears, which parses them through YearOf. A non-empty result is shown as a message
 * and the dialog stays open; an empty one stores the years in aYearMin and aYearMax and accepts
 * the dialog.
 */
#include "analysis/energy/SelectYearForm.h"
#include "platform/MessageBox.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// A year from 1900 to 3000, else false.
bool YearOf(const QString &Text, int &Year)
{
    bool ok = false;
    Year = Text.trimmed().toInt(&ok);
    return ok && Year >= 1900 && Year <= 3000;
}

} // namespace

TSelectYearForm::TSelectYearForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SelectYearForm"));
    setWindowTitle(QStringLiteral("Год"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Период"), this);
    auto *form = new QFormLayout(group);
    const auto edit = [&](const char *Name, const QString &Label) {
        auto *e = new QLineEdit(QStringLiteral("2000"), group);
        e->setObjectName(QString::fromLatin1(Name));
        // Digits alone may still be empty or out of range, such as "" or "1899", so CheckYears has
        // the last word.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
        form->addRow(Label, e);
        return e;
    };
    YearFromEdit = edit("YearFromEdit", QStringLiteral("С"));
    YearToEdit = edit("YearToEdit", QStringLiteral("По"));
    layout->addWidget(group);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    layout->addWidget(OkBtn);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

void TSelectYearForm::keyPressEvent(QKeyEvent *Event)
{
    // QDialog answers a plain Enter by pressing the default button, but not Ctrl+Enter, hence this
    // branch.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Event->modifiers() == Qt::ControlModifier) {
        OkBtnClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

QString TSelectYearForm::CheckYears(const QString &From, const QString &To, int &Min, int &Max)
{
    if (!YearOf(From, Min) || !YearOf(To, Max))
        return QStringLiteral("Некорректное значение года");
    if (Max < Min)
        return QStringLiteral("Начальное значение периода не должно быть больше конечного!");
    return QString();
}

void TSelectYearForm::OkBtnClick()
{
    // Locals, because YearOf writes its output even for a bad text ("abc" gives 0); aYearMin and
    // aYearMax stay unchanged until both years pass.
    int lo = 0, hi = 0;
    const QString error = CheckYears(YearFromEdit->text(), YearToEdit->text(), lo, hi);
    if (!error.isEmpty()) {
        ShowMessage(error);
        return;
    }
    aYearMin = lo;
    aYearMax = hi;
    accept();
}
