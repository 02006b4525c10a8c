#pragma once
// The inspector entries of the print and report designers beyond the plain values: a heading
// that owns its child entries, a choice among texts, a font face and a picture.
#include "schemcore/ElemProperty.h"
#include <QImage>

// A heading without a value; it owns the entries added to it and passes reads on to them.
class TGroupProperty : public TElemProperty
{
public:
    TGroupProperty(const QString &Name, bool IsEditable) : TElemProperty(Name, IsEditable, ptGroup) {}
    // Takes the entry over and returns it.
    template <class T>
    T *AddProperty(std::unique_ptr<T> Entry)
    {
        T *raw = Entry.get();
        fChilds.push_back(std::move(Entry));
        return raw;
    }
    const TElemProperties &Childs() const { return fChilds; }
    void Update() override;
    void SetElemValue() override {}
    QString ToString(int) const override { return QString(); }
    void FromString(int, const QString &) override {}

private:
    TElemProperties fChilds;
};

// A choice among the texts of Values; the value is the index of the chosen text.
class TArrayProperty : public TValueProperty<int, ptArray>
{
public:
    TArrayProperty(const QString &Name, bool IsEditable, QStringList Values = {})
        : TValueProperty(Name, IsEditable), Values(std::move(Values)) {}
    // The chosen text; the first one for an index outside the list.
    QString ToString(int SubInd) const override;
    // The index of a text of the list; another text leaves the value.
    void FromString(int SubInd, const QString &Value) override;

    QStringList Values;
};

// A font face name, chosen among the system's fonts.
class TFontProperty : public TValueProperty<QString, ptFont>
{
public:
    using TValueProperty::TValueProperty;
    QString ToString(int) const override { return fValue; }
    void FromString(int, const QString &Value) override { fValue = Value; }
};

// A picture; its editor loads a picture file into a new picture and writes that.
class TPictureProperty : public TValueProperty<QImage, ptPicture>
{
public:
    using TValueProperty::TValueProperty;
    // "(Изображение)" with a picture, "(Не задано)" without.
    QString ToString(int) const override;
    void FromString(int, const QString &) override {}
};
