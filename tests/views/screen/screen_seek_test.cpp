// After a seek of the player, the screen view's canvas shows what playing through to the frame drew.
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "link/frame_decoder.h"
#include "link/record_encoder.h"
#include "tests/link/recording_output.h"
#include "views/screen/canvas_image.h"
#include "views/screen/screen_cycles.h"

using namespace nimbra;

namespace {

class NoHistory final : public HistorySink {
  public:
    void AddRecord(const HistoryRecord&) override {}
};

using Payload = std::vector<std::uint8_t>;

Payload Touch(std::vector<TouchPoint> points) {
    return RecordEncoder().TouchReport(points, true).Take();
}

// Strokes of one finger and of two, each lifted.
std::vector<Payload> Recording() {
    return {
        Touch({}),
        Touch({{100, 100, 120}}),
        Touch({{160, 120, 120}}),
        Touch({{220, 160, 140}}),
        Touch({}),
        Touch({}),
        Touch({{400, 200, 100}, {500, 300, 100}}),
        Touch({{420, 220, 100}, {520, 320, 100}}),
        Touch({}),
        Touch({{600, 400, 80}}),
    };
}

// A screen view's cycles over a shared state of their own, drawing into a picture.
struct View {
    explicit View(DrawMode mode) {
        state.SetInitialValues();
        // The panel the device told of when the view started.
        state.Modify([](AcquisitionData& data) {
            data.screenSizeX = 800;
            data.screenSizeY = 480;
        });
        cycles.Choices().drawMode = mode;
        cycles.Choices().autoSize = true;
        cycles.ResizeCanvas();
    }
    // The frame decoded, then one cycle: every frame is seen.
    void Play(const Payload& frame) {
        decoder.DecodePayload(frame);
        cycles.UpdateFromFrames();
    }

    AcquisitionState state;
    testing::RecordingOutput output;
    FrameDecoder decoder{state, output};
    CanvasImage canvas{{}};
    ScreenFunctions functions;
    NoHistory history;
    ScreenCycles cycles{{state, canvas, functions, history}};
};

bool SameHistory(const AcquisitionData& a, const AcquisitionData& b) {
    return a.historyCount == b.historyCount && a.historyWriteIndex == b.historyWriteIndex &&
           std::memcmp(a.touchHistory.data(), b.touchHistory.data(), sizeof a.touchHistory) == 0;
}

}  // namespace

class ScreenSeekTest : public QObject {
    Q_OBJECT

  private slots:
    void theCanvasAfterASeekIsTheOnePlayingThroughDrew_data() {
        QTest::addColumn<DrawMode>("mode");
        QTest::newRow("DOT") << DrawMode::Dot;
        QTest::newRow("Line") << DrawMode::Line;
        QTest::newRow("Mouse") << DrawMode::Mouse;
    }
    void theCanvasAfterASeekIsTheOnePlayingThroughDrew() {
        QFETCH(DrawMode, mode);
        const std::vector<Payload> frames = Recording();

        // Played through, keeping what the canvas showed and the state held after each frame; and the
        // state after each frame as the player's own decoding leaves it, which no view has emptied.
        View played(mode);
        AcquisitionState decodedOnly;
        decodedOnly.Modify([&](AcquisitionData& data) { data = played.state.Snapshot(); });
        testing::RecordingOutput output;
        FrameDecoder decoder(decodedOnly, output);
        std::vector<QImage> shown;
        std::vector<AcquisitionData> playedStates;
        std::vector<AcquisitionData> soughtStates;
        for (const Payload& frame : frames) {
            played.Play(frame);
            shown.push_back(played.canvas.Picture());
            playedStates.push_back(played.state.Snapshot());
            decoder.DecodePayload(frame);
            soughtStates.push_back(decodedOnly.Snapshot());
        }

        for (std::size_t frame = 0; frame < frames.size(); ++frame) {
            const QByteArray where = "at frame " + QByteArray::number(static_cast<int>(frame));
            // Played to the end first, then moved to the frame.
            View sought(mode);
            for (const Payload& each : frames) sought.Play(each);
            sought.state.Modify([&](AcquisitionData& data) { data = soughtStates[frame]; });
            sought.cycles.ReplaySought();
            QVERIFY2(sought.canvas.Picture() == shown[frame], where);

            // The next cycle goes on from there as playing through did.
            sought.cycles.UpdateFromFrames();
            QVERIFY2(sought.canvas.Picture() == shown[frame], where);
            QVERIFY2(SameHistory(sought.state.Snapshot(), playedStates[frame]), where);
        }
    }
};

QTEST_MAIN(ScreenSeekTest)
#include "screen_seek_test.moc"
