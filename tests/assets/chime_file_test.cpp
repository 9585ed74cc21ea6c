#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "assets/chime_file.h"
#include "assets/chime_wave.h"

class ChimeFileTest : public QObject {
    Q_OBJECT

  private slots:
    void writesTheWholeWave() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("chime.wav"));
        QVERIFY(nimbra::assets::WriteChimeWave(path));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        const std::vector<std::uint8_t> wave = nimbra::assets::SynthesiseChimeWave();
        QCOMPARE(bytes,
                 QByteArray(reinterpret_cast<const char*>(wave.data()), static_cast<qsizetype>(wave.size())));
    }

    void reportsAFolderThatIsNotThere() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("missing/chime.wav"));
        QVERIFY(!nimbra::assets::WriteChimeWave(path));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(ChimeFileTest)
#include "chime_file_test.moc"
