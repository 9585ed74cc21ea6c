/*
 * Checks WriteChimeWave against SynthesiseChimeWave. A write that works must leave exactly the
 * synthesised bytes. A write that fails, whether from a size limit or a missing folder, must
 * return false and leave no file at the path. Each test works in its own temporary folder.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "assets/chime_file.h"
#include "assets/chime_wave.h"
#include "tests/support/file_size_limit.h"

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

    void reportsAFullDiskAndLeavesNoFile() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("chime.wav"));
        {
            // The limit lasts only for this block, so the check for a leftover file runs after it
            // has been lifted.
            nimbra::testing::FileSizeLimit fullDisk(1000);
            QVERIFY(!nimbra::assets::WriteChimeWave(path));
        }
        QVERIFY(!QFile::exists(path));
    }

    void reportsAFolderThatIsNotThere() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The "missing" subfolder is never created, so the write cannot open the file.
        const QString path = folder.filePath(QStringLiteral("missing/chime.wav"));
        QVERIFY(!nimbra::assets::WriteChimeWave(path));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(ChimeFileTest)
#include "chime_file_test.moc"
