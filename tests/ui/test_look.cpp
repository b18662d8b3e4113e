#include "store/datasets.h"
#include "support/scripteduiseam.h"
#include "support/windowtest.h"
#include "ui/creator.h"
#include "ui/look.h"
#include "ui/showmessform.h"

#include <QFontInfo>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// How many pixels of the button's picture have the focus frame's colour.
int FramePixels(QPushButton* button) {
    const QImage image = button->grab().toImage();
    int pixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            pixels += image.pixelColor(x, y) == Look::FocusFrame ? 1 : 0;
        }
    }
    return pixels;
}

} // namespace

// The look shared by the windows: where they appear, how a focused button shows.
class TestLook : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Every showing lands in the same place, the window's client area centred over the main window's
    // client area. Only the first showing is placed before the window has a frame; later ones must not
    // drift.
    void EveryShowingInTheSamePlace() {
        ScriptedUiSeam seam;
        QDialog main;
        Look::SetupWindow(main, QStringLiteral("main"), 632, 426);
        main.setGeometry(QRect(QPoint(150, 120), main.size()));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        Look::SetMainWindow(&main);
        Database db(dir_.path().toStdString(), seam);
        TMessForm mess(seam, &main);
        TCreateForm prompt(db, seam, &main);
        const QPoint centre = main.geometry().center();
        for (QDialog* window : {static_cast<QDialog*>(&mess), static_cast<QDialog*>(&prompt)}) {
            QList<QRect> places;
            for (int showing = 0; showing < 3; ++showing) {
                seam.modalHandlers.push_back([&](QDialog& w) { places << w.geometry(); });
                seam.ShowModal(*window);
            }
            QCOMPARE(places[1], places[0]);
            QCOMPARE(places[2], places[0]);
            const QPoint offset = places[0].center() - centre;
            QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
                     qPrintable(QStringLiteral("%1 is off by %2,%3")
                                    .arg(window->objectName())
                                    .arg(offset.x())
                                    .arg(offset.y())));
        }
        Look::SetMainWindow(nullptr);
    }

    // The placement under a window manager that adds a frame (the offscreen platform has none): over
    // the main window the client areas share their centre whatever the frame, so a window of the main
    // window's size covers it exactly; on the screen the frame, title bar included, is centred.
    void PlacementWithAFrame_data() {
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<bool>("overClientArea");
        QTest::addColumn<QRect>("expected");
        const QRect main(150, 120, 632, 426);
        const QMargins titleBar(1, 30, 1, 1);
        QTest::newRow("same size, no frame") << main << QSize(632, 426) << QMargins() << true << main;
        QTest::newRow("same size, title bar") << main << QSize(632, 426) << titleBar << true << main;
        QTest::newRow("smaller, title bar")
            << main << QSize(446, 320) << titleBar << true << QRect(243, 173, 446, 320);
        QTest::newRow("odd difference rounds alike")
            << main << QSize(631, 425) << titleBar << true << QRect(150, 120, 631, 425);
        QTest::newRow("screen, title bar")
            << QRect(0, 0, 1280, 1024) << QSize(632, 426) << titleBar << false << QRect(324, 313, 632, 426);
        QTest::newRow("screen, no frame")
            << QRect(0, 0, 1280, 1024) << QSize(632, 426) << QMargins() << false << QRect(324, 299, 632, 426);
    }
    void PlacementWithAFrame() {
        QFETCH(QRect, over);
        QFETCH(QSize, size);
        QFETCH(QMargins, frame);
        QFETCH(bool, overClientArea);
        QFETCH(QRect, expected);
        QCOMPARE(Look::CentredGeometry(over, size, frame, overClientArea), expected);
    }

    // Arial is Liberation Sans, which has its metrics, so that texts fit their places.
    void ArialHasItsMetrics() {
        QCOMPARE(QFontInfo(Look::ArialFont(12, true)).family(), QStringLiteral("Liberation Sans"));
    }

    // The focused button, and only that one, shows the frame.
    void FocusedButtonShowsTheFrame() {
        ScriptedUiSeam seam;
        TMessForm mess(seam);
        int yes = -1, no = -1;
        seam.modalHandlers.push_back([&](QDialog& d) {
            d.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            yes = FramePixels(d.findChild<QPushButton*>("YesBtn"));
            no = FramePixels(d.findChild<QPushButton*>("NoBtn"));
        });
        mess.AskYesNo("Sure?", 0);
        QVERIFY2(yes > 100, qPrintable(QString::number(yes)));
        QCOMPARE(no, 0);
    }
};

MILEBOOK_WINDOW_TEST_MAIN(TestLook)
#include "test_look.moc"
