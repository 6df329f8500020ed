#pragma once
// Test-only: the mouse wheel as the window system turns it. QTest has no wheel, and a wheel
// event sent with QApplication::sendEvent is delivered to its receiver only; the window
// system's is spontaneous, focuses a widget that takes the focus by wheel, and goes on to the
// parents while it is ignored, so a page can scroll under it.

#include <QtTest/qtestspontaneevent.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace vb::test {

// One notch of the wheel over the middle of `widget`, towards the user (scrolling down).
inline void turnWheelDown(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(),
                      QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

}  // namespace vb::test
