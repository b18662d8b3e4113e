#pragma once

#include "store/oddprocs.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

// main() of a window test: offscreen platform, English number settings, a point as decimal separator.
#define MILEBOOK_WINDOW_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                                        \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));                              \
        QApplication app(argc, argv);                                                                        \
        SetRegionalSeparators(".", ",");                                                                     \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
