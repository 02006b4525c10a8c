#pragma once
// Components of the formula library and the notification pair through which the parser,
// the event managers, the caches and the value lists tell each other about changes.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

namespace formula {

// A named component that may have an owner; the owner destroys it.
class TComponent : public QObject
{
public:
    explicit TComponent(QObject *AOwner = nullptr);
    ~TComponent() override;

    QObject *Owner() const { return parent(); }
    QString Name() const { return objectName(); }
    virtual void SetName(const QString &Value) { setObjectName(Value); }
    bool Destroying() const { return fDestroying; }

protected:
    // Called first by destructors so that others see the component as going away,
    // then the owned components are destroyed while this one is still whole.
    void BeginDestroy();

private:
    bool fDestroying = false;
};

// Raises EConvertError "Cannot assign a <Source> to a <Dest's class>" for a refused assignment.
[[noreturn]] void AssignError(const QString &Source, const QObject *Dest);

// True for a component that exists and is not being destroyed.
bool IsAlive(const QObject *Component);
inline bool IsAlive(const TComponent *Component)
{
    return Component && !Component->Destroying();
}
inline bool IsAlive(std::nullptr_t)
{
    return false;
}

enum TNotifyType : uint8_t {
    ntConnect,
    ntSuspend,
    ntDisconnect,
    ntCompile,
    ntBeforeFunctionAdd,
    ntAfterFunctionAdd,
    ntBeforeFunctionDelete,
    ntAfterFunctionDelete,
    ntBeforeTypeAdd,
    ntAfterTypeAdd,
    ntBeforeTypeDelete,
    ntAfterTypeDelete
};

class TNotifyControl : public TComponent
{
public:
    using TComponent::TComponent;
    virtual void Notify(TNotifyType NotifyType, QObject *Component) = 0;
};

using TNotifyControls = std::vector<QPointer<TNotifyControl>>;

class TNotifyManager : public TComponent
{
public:
    using TComponent::TComponent;
    ~TNotifyManager() override;

    int32_t Add(TNotifyControl *Control);
    bool Delete(TNotifyControl *Control);
    bool Delete(int32_t Index);
    void Clear();
    int32_t IndexOf(const TNotifyControl *Control) const;
    void Notify(TNotifyType NotifyType, QObject *Component);
    const TNotifyControls &Controls() const { return FControls; }

private:
    TNotifyControls FControls;
};

} // namespace formula
