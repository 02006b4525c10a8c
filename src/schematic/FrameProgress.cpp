/*
 * Keeps the current progress per thread: a constructor saves the one before and the destructor
 * restores it, so nested ones must end in reverse order on their own thread.
 */
#include "schematic/FrameProgress.h"

namespace {
thread_local TFrameProgress *tlProgress = nullptr;
} // namespace

int TFrameProgress::Interval = 250;

TFrameProgress::TFrameProgress(const QImage *Picture, std::function<void(const QImage &Part)> HandIn)
    : fPicture(Picture), fHandIn(std::move(HandIn)), fOuter(tlProgress)
{
    tlProgress = this;
}

TFrameProgress::~TFrameProgress()
{
    tlProgress = fOuter;
}

TFrameProgress *TFrameProgress::Current()
{
    return tlProgress;
}
