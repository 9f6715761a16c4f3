#pragma once

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTest>

namespace kr::test {

// One touch screen for the tests of a process, owned by the application object.
inline QPointingDevice* testTouchDevice() {
    static QPointingDevice* device = [] {
        QPointingDevice* made = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return device;
}

} // namespace kr::test
