#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::test {

using Factory = std::function<std::unique_ptr<QObject>()>;

struct Registered {
    const char* name;
    Factory make;
};

std::vector<Registered>& registry();

struct Registrar {
    Registrar(const char* name, Factory make) { registry().push_back({name, std::move(make)}); }
};

}  // namespace quillon::test

// Registers a Qt Test class of this folder's test executable. Each registered class is its own
// CTest entry. Write it at the start of a line: the build reads the class names from it.
#define QUILLON_TEST(Class)                                            \
    static const ::quillon::test::Registrar quillon_registrar_##Class( \
        #Class, [] { return std::unique_ptr<QObject>(new Class); })
