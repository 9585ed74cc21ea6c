// The live views the main window opens with its DATA, SCREEN, ARRAY and TUNE boxes: making, showing,
// stopping and freeing them, and their paint rates on the health line.
#include <QCheckBox>

#include "app/demo9.h"
#include "ui/screen_placement.h"

namespace nimbra {

namespace {

// A view's part of the health line: " | array 59/s".
QString PaintRate(std::string_view name, std::uint64_t paintsPerSecond) {
    return QString(" | %1 %2/s")
        .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
        .arg(paintsPerSecond);
}

}  // namespace

void Demo_9::SetViewFactory(ViewKind kind, LiveViewFactory factory) {
    viewFactories_[static_cast<int>(kind)] = std::move(factory);
}

void Demo_9::OnViewToggled(ViewKind kind, bool checked) {
    std::unique_ptr<LiveView>& view = views_[static_cast<int>(kind)];
    if (checked) {
        if (!view) {
            const LiveViewFactory& factory = viewFactories_[static_cast<int>(kind)];
            if (!factory) return;
            view = factory(*this, ServicesFor(kind));
            KeepOnScreenWhenResized(view->Window());
            lastPaints_[static_cast<int>(kind)] = view->PaintCount();
            lastOwnedPaints_[static_cast<int>(kind)] = view->OwnedWindowsPaintCount();
        }
        if (kind == ViewKind::Screen) SendTwice(view->WantsLineMode() ? "n" : "m");
        QWidget& window = view->Window();
        window.show();
        PlaceBeside(window, *this, OpenViewWindows());
        view->StartStop();
    } else if (view) {
        view->SetRunning(true);
        view->StartStop();
        view->Window().hide();
    }
}

std::vector<const QWidget*> Demo_9::OpenViewWindows() const {
    std::vector<const QWidget*> open;
    for (const std::unique_ptr<LiveView>& view : views_)
        if (view && view->Window().isVisible()) open.push_back(&view->Window());
    if (playerWindow_ != nullptr && playerWindow_->isVisible()) open.push_back(playerWindow_);
    return open;
}

ViewServices Demo_9::ServicesFor(ViewKind kind) {
    QCheckBox* box = viewBoxes_[static_cast<int>(kind)];
    return {.state = services_.state,
            .replies = services_.link.replies,
            .protocolMode = services_.link.flags.protocolMode,
            .declaredLength = services_.link.declaredLength,
            .settings = services_.settings,
            .sendTwice = [this](const std::string& text) { SendTwice(text); },
            // setChecked runs no click handler, so the view is not started or stopped again; a later
            // click on the box shows and starts it as usual.
            .clearBox = [box] { QMetaObject::invokeMethod(box, [box] { box->setChecked(false); }); },
            .latency = latencies_[static_cast<int>(kind)],
            .ownedWindowsLatency = ownedWindowsLatencies_[static_cast<int>(kind)]};
}

void Demo_9::FreeViews() {
    for (std::unique_ptr<LiveView>& view : views_) view.reset();
}

QString Demo_9::PaintRates() {
    QString rates;
    for (int kind = 0; kind < kViewKinds; ++kind) {
        if (!views_[kind]) continue;
        LiveView& view = *views_[kind];
        const std::uint64_t paints = view.PaintCount();
        if (view.Window().isVisible()) rates += PaintRate(kViewNames[kind], paints - lastPaints_[kind]);
        lastPaints_[kind] = paints;
        // Owned windows show while their view hides, and count while they paint.
        const std::uint64_t ownedPaints = view.OwnedWindowsPaintCount();
        if (!view.OwnedWindowsName().empty() &&
            (view.Window().isVisible() || ownedPaints != lastOwnedPaints_[kind]))
            rates += PaintRate(view.OwnedWindowsName(), ownedPaints - lastOwnedPaints_[kind]);
        lastOwnedPaints_[kind] = ownedPaints;
    }
    return rates;
}

}  // namespace nimbra
