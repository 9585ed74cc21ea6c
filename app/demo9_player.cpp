// The replay player as the main window drives it: Play and Stop, the player window's controls, the
// pause both windows share, the end of a recording and the views' part in a seek.
#include <QThread>

#include "app/demo9.h"
#include "diag/console_window.h"
#include "link/recording_source.h"
#include "link/recording_writer.h"
#include "ui/screen_placement.h"

namespace nimbra {

// One button for both actions: while a recording plays it stops it, and otherwise it asks for a
// file. A cancelled dialog gives an empty name, which StartPlayback ignores.
void Demo_9::OnPlayButton() {
    if (player_->IsPlaying()) {
        StopPlayback();
        return;
    }
    StartPlayback(services_.chooseFile(*this, FileDialogKind::OpenPlayback));
}

// An empty name or an unplayable file starts nothing. The problem is shown in a box, and the
// shared state and the window are left as they were.
void Demo_9::StartPlayback(const QString& file, StartupOptions::PlayStart at, PlayedBefore playedBefore) {
    if (file.isEmpty()) return;
    OpenedRecording opened = OpenRecording(file.toStdString());
    if (!opened.source) {
        ShowError(opened.problem);
        return;
    }
    // The state before the first frame is kept so that PlayAgainFrom can put the views back to it
    // before any replay after the end.
    playbackStartState_ = services_.state.Snapshot();
    playedFile_ = file;
    PlayerWindow& window = OpenPlayerWindow();
    window.SetMode(PlayerWindow::Mode::Recording);
    // The notice always shows in the window. The console gets it only on a first play, so a replay
    // after the end does not print it twice.
    window.SetNotice(QString::fromStdString(opened.notice));
    if (!opened.notice.empty() && playedBefore == PlayedBefore::No)
        services_.console.Console(" Playback: " + opened.notice + "\n");
    // The speed and loop last chosen in the player window carry over to each new play.
    player_->SetSpeed(playSpeed_);
    player_->SetLoop(playLoop_);
    // PlayAgainFrom passes its zero-based frame plus one here, with isTime false.
    const std::size_t startFrame = StartFrameFor(at.isTime, at.value, *opened.source);
    player_->Start(std::move(opened.source), startFrame);
    ShowPlaying(true);
    window.Refresh();
}

void Demo_9::StopPlayback() {
    player_->Stop();
    // A stopped recording must not leave the shared pause on for the next run or play. SetPaused
    // toggles only when the flag differs.
    SetPaused(false);
    if (playerWindow_ != nullptr) playerWindow_->hide();
    ShowPlaying(false);
}

// The window is made on first use and then kept. Only when it is hidden does it get the current
// speed and loop and a new place beside this window that avoids the views and the console, so a
// visible window is never moved.
PlayerWindow& Demo_9::OpenPlayerWindow() {
    if (playerWindow_ == nullptr) playerWindow_ = new PlayerWindow(*this, *this);
    if (!playerWindow_->isVisible()) {
        playerWindow_->SetSpeed(playSpeed_);
        playerWindow_->SetLoop(playLoop_);
        playerWindow_->show();
        std::vector<const QWidget*> open = OpenViewWindows();
        if (const diag::ConsoleWindow* console = diag::ConsoleWindow::OpenedConsoleWindow())
            open.push_back(console);
        PlaceBeside(*playerWindow_, *this, open, MainWindowSide::Below);
    }
    return *playerWindow_;
}

void Demo_9::OnPause() {
    // While browsing kept frames, PAUSE (now RESTART) leaves the rewind and resumes the live run.
    if (player_->IsBrowsing()) {
        EndRewind();
        return;
    }
    const RunFlags& flags = services_.link.flags;
    // Decided before controller_->OnPause flips the flags. Only a running, unpaused UART live run,
    // with no recording playing, goes into rewind as it pauses.
    const bool pausingLiveRun = !player_->IsPlaying() && !flags.IsStopped() && !flags.paused &&
                                flags.protocolMode == static_cast<int>(Protocol::Uart);
    controller_->OnPause();
    if (pausingLiveRun) BeginRewind();
    if (playerWindow_ != nullptr && playerWindow_->isVisible()) playerWindow_->Refresh();
}

// The state is saved before browsing changes it. Freeze is called twice: one source is moved into
// the player, and the other is kept shared for Save…. With no kept frames, the run stays paused
// without a player window.
void Demo_9::BeginRewind() {
    liveStateAtPause_ = services_.state.Snapshot();
    RewindBuffer& kept = controller_->Rewind();
    std::unique_ptr<ReplaySource> browsed = kept.Freeze();
    if (browsed->FrameCount() == 0) return;
    keptFrames_ = kept.Freeze();
    const RewindHolding holding{.frames = browsed->FrameCount(),
                                .spanMicroseconds = static_cast<std::uint64_t>(kept.Span().count()),
                                .bytes = kept.Bytes(),
                                .boundBytes = kept.Limit().bytes};
    player_->Browse(std::move(browsed));
    PlayerWindow& window = OpenPlayerWindow();
    window.SetMode(PlayerWindow::Mode::Rewind);
    window.SetNotice(QString());
    window.SetHolding(holding);
}

void Demo_9::EndRewind() {
    // Browsing ends before the state is put back, and controller_->OnPause is called last, so that
    // it unpauses the run from the state it paused with.
    player_->EndBrowsing();
    // The views show what the run showed when it paused, and the run goes on from there.
    if (liveStateAtPause_)
        services_.state.Modify([this](AcquisitionData& data) { data = *liveStateAtPause_; });
    liveStateAtPause_.reset();
    keptFrames_.reset();
    if (playerWindow_ != nullptr) playerWindow_->hide();
    controller_->OnPause();
}

void Demo_9::SetPaused(bool paused) {
    // OnPause toggles, so it is called only when the flag differs from the wanted state. That
    // keeps both windows on the one pause.
    if (services_.link.flags.paused != paused) controller_->OnPause();
}

// Also true before anything has played. The callers then replay playedFile_, and StartPlayback
// ignores an empty name.
bool Demo_9::PlaybackOver() const {
    return !player_->IsPlaying() && !player_->IsBrowsing();
}

void Demo_9::PlayAgainFrom(std::size_t frame) {
    // A live run owns the shared state; the recording waits for it to end.
    if (!services_.link.flags.IsStopped()) return;
    // The views go back to what they showed before the recording first played, so that every frame
    // shows as it did then.
    if (playbackStartState_)
        services_.state.Modify([this](AcquisitionData& data) { data = *playbackStartState_; });
    // The frame is zero-based here, and StartPlayback's value counts from one: frame 0 is passed
    // as 1.
    StartPlayback(playedFile_, {.isTime = false, .value = frame + 1}, PlayedBefore::Yes);
}

void Demo_9::PlaybackEnded() {
    // Runs on the player's thread, so the button and window are updated on this window's thread.
    OnGuiThread([this] {
        // A play begun again since the end was reported keeps its Stop face.
        ShowPlaying(player_->IsPlaying());
        if (playerWindow_ != nullptr) playerWindow_->Refresh();
    });
}

void Demo_9::ReplaySought(const CellExtremes& extremes) {
    // Called off this thread, it posts itself back with a copy of the extremes, so that the views
    // are touched only on this window's thread.
    if (QThread::currentThread() != thread()) {
        OnGuiThread([this, extremes] { ReplaySought(extremes); });
        return;
    }
    for (std::unique_ptr<LiveView>& view : views_)
        if (view) view->ReplaySought(extremes);
}

ReplayPosition Demo_9::PlayerPosition() const {
    return player_->Position();
}

void Demo_9::PlayerPlayPause() {
    if (!PlaybackOver()) {
        OnPause();
        return;
    }
    // Played to its end, the recording starts again from the start rather than end at once.
    const ReplayPosition position = player_->Position();
    // With 100 frames, ended at frame 99: 99 + 1 >= 100, so play starts again at 0. Stopped at
    // frame 40, it goes on from 40.
    PlayAgainFrom(position.frame + 1 >= position.frameCount ? 0 : position.frame);
}

void Demo_9::PlayerSeek(std::size_t frame) {
    if (PlaybackOver()) {
        PlayAgainFrom(frame);
        return;
    }
    player_->Seek(frame);
}

void Demo_9::PlayerStep(int frames) {
    if (PlaybackOver()) {
        const ReplayPosition position = player_->Position();
        // Stepping back from frame 0, or forward from the last frame, does nothing. From frame 10,
        // a step of -1 replays from frame 9.
        const bool pastAnEnd = frames < 0 ? position.frame == 0 : position.frame + 1 >= position.frameCount;
        if (pastAnEnd) return;
        // Paused first, so that the replay shows the single frame asked for instead of playing on.
        SetPaused(true);
        PlayAgainFrom(position.frame + static_cast<std::size_t>(frames));
        return;
    }
    // Paused first through the one pause, so that both windows show it.
    SetPaused(true);
    player_->Step(frames);
}

void Demo_9::PlayerSpeed(ReplaySpeed speed) {
    playSpeed_ = speed;
    player_->SetSpeed(speed);
}

void Demo_9::PlayerLoop(bool loop) {
    playLoop_ = loop;
    player_->SetLoop(loop);
}

void Demo_9::PlayerViewsPainted() {
    player_->ViewsPainted();
}

void Demo_9::PlayerSave() {
    // Save works only while kept frames exist, and not while an earlier save is still running or
    // not yet joined.
    if (!keptFrames_ || saveThread_.joinable()) return;
    const QString file = services_.chooseFile(*this, FileDialogKind::SaveRecording);
    if (!file.isEmpty()) SaveKeptFrames(file);
}

void Demo_9::SaveKeptFrames(const QString& file) {
    playerWindow_->SetNotice("Saving to " + file + "…");
    // The thread holds its own pointer to the frames, so they outlive a keptFrames_.reset() during
    // the save. The thread posts its own join to this window's thread, and until then PlayerSave
    // refuses a second save.
    saveThread_ = std::thread([this, frames = keptFrames_, file] {
        std::string error;
        const bool saved = WriteRecording(*frames, file.toStdString(), error);
        const QString said = saved
                                 ? QString::fromStdString(SavedText(frames->FrameCount(), file.toStdString()))
                                 : "Not saved: " + QString::fromStdString(error);
        OnGuiThread([this, said] {
            if (saveThread_.joinable()) saveThread_.join();
            if (playerWindow_ != nullptr) playerWindow_->SetNotice(said);
        });
    });
}

}  // namespace nimbra
