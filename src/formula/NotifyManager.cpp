/*
 * Gives components an orderly teardown and passes notifications on to registered listeners. A
 * component marks itself as destroying before it deletes its children, and IsAlive reads that mark
 * so that a manager skips listeners on their way out. Listeners are held through QPointer, so a
 * deleted one turns null in the list instead of dangling.
 */
#include "formula/NotifyManager.h"

#include "formula/Exception.h"

#include <exception>

namespace formula {

TComponent::TComponent(QObject *AOwner) : QObject(AOwner) {}

TComponent::~TComponent()
{
    BeginDestroy();
}

// Derived destructors call this while their own members still exist; the repeated call from the
// base destructor then returns at once.
void TComponent::BeginDestroy()
{
    if (fDestroying)
        return;
    fDestroying = true;
    // Owned components go first, while the owner is still whole.
    std::vector<QPointer<QObject>> kids;
    // Deleting a child alters children(), so the loop below needs its own list. A child deleted
    // along with a sibling becomes null there, and deleting null does nothing.
    for (QObject *child : children())
        kids.emplace_back(child);
    for (const QPointer<QObject> &child : kids)
        delete child.data();
}

void AssignError(const QString &Source, const QObject *Dest)
{
    throw EConvertError(FormatText(QStringLiteral("Cannot assign a %s to a %s"),
                                   {Source, Dest ? QString::fromLatin1(Dest->metaObject()->className())
                                                 : QStringLiteral("nil")}));
}

bool IsAlive(const QObject *Component)
{
    if (!Component)
        return false;
    // Objects that are not TComponent carry no destroying mark and count as alive.
    if (const auto *c = dynamic_cast<const TComponent *>(Component))
        return !c->Destroying();
    return true;
}

TNotifyManager::~TNotifyManager()
{
    BeginDestroy();
}

int32_t TNotifyManager::Add(TNotifyControl *Control)
{
    if (!Control || IndexOf(Control) >= 0)
        return -1;
    FControls.emplace_back(Control);
    return static_cast<int32_t>(FControls.size()) - 1;
}

bool TNotifyManager::Delete(TNotifyControl *Control)
{
    return Delete(IndexOf(Control));
}

bool TNotifyManager::Delete(int32_t Index)
{
    if (Index < 0 || Index >= static_cast<int32_t>(FControls.size()))
        return false;
    FControls.erase(FControls.begin() + Index);
    return true;
}

void TNotifyManager::Clear()
{
    FControls.clear();
}

int32_t TNotifyManager::IndexOf(const TNotifyControl *Control) const
{
    for (size_t i = 0; i < FControls.size(); ++i)
        if (FControls[i].data() == Control)
            return static_cast<int32_t>(i);
    return -1;
}

// Walking a copy lets listeners be added or removed during the round. One removed meanwhile is
// still told, unless it has been destroyed.
void TNotifyManager::Notify(TNotifyType NotifyType, QObject *Component)
{
    if (Destroying())
        return;
    // Every listener hears it; the first failure is raised afterwards.
    const TNotifyControls copy = FControls;
    std::exception_ptr error;
    for (const auto &control : copy) {
        if (!IsAlive(control.data()))
            continue;
        try {
            control->Notify(NotifyType, Component);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace formula
