#include "styles/StyleServer.h"
#include "platform/MessageBox.h"
#include <utility>

bool ApplyWithOwnMessage(TClientDataSet &DS, const QString &Message)
{
    int errors = 0;
    {
        auto saved = std::exchange(TClientDataSet::ApplyErrorReporter, nullptr);
        struct Restore
        {
            decltype(saved) &s;
            ~Restore() { TClientDataSet::ApplyErrorReporter = std::move(s); }
        } restore{saved};
        errors = DS.ApplyUpdates(-1);
    }
    if (errors > 0) {
        ShowMessage(Message);
        return false;
    }
    return true;
}
