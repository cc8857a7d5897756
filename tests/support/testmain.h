#pragma once
// Every test executable runs all the Qt Test classes registered in it.
// Usage in a test file:   class FooTest : public QObject { Q_OBJECT ... };
//                         VARLO_TEST(FooTest)
//                         #include "foo_test.moc"
// Run one class only:     ./tests/db_tests FooTest [qtest options]
//                         (a class the executable does not hold fails, naming its classes)
#include <QObject>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {
struct Registration {
    const char* name;
    std::function<std::unique_ptr<QObject>()> make;
};
std::vector<Registration>& registry();
struct Registrar {
    Registrar(const char* name, std::function<std::unique_ptr<QObject>()> make) {
        registry().push_back({name, std::move(make)});
    }
};
}  // namespace testsupport

#define VARLO_TEST(Class)                                                        \
    static testsupport::Registrar varloTestRegistrar_##Class(#Class, [] {        \
        return std::unique_ptr<QObject>(new Class);                              \
    });
