#pragma once
// A frame rendered on a worker can show its picture so far while a long step of it runs (the
// placement of many labels): the window's render sets the progress of the frame for its thread,
// and the step draws what it has done over a copy of the picture and hands that in.
#include <QImage>
#include <functional>

class TFrameProgress
{
public:
    // Sets the progress of this thread's frame (the one before comes back when this one goes).
    // Picture: the image the frame draws into; HandIn shows a picture of it on the window.
    TFrameProgress(const QImage *Picture, std::function<void(const QImage &Part)> HandIn);
    ~TFrameProgress();
    TFrameProgress(const TFrameProgress &) = delete;
    TFrameProgress &operator=(const TFrameProgress &) = delete;

    // The progress of the frame this thread renders; null when none (the GUI thread, printing).
    static TFrameProgress *Current();
    const QImage &Picture() const { return *fPicture; }
    void HandIn(const QImage &Part) const { fHandIn(Part); }

    // Milliseconds of a long step between two pictures handed in (0: after each part of it).
    static int Interval;

private:
    const QImage *fPicture;
    std::function<void(const QImage &)> fHandIn;
    TFrameProgress *fOuter;
};
