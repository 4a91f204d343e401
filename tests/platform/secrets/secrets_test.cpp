/*
 * Checks the in-memory secret store's replace, failure and remove behaviour, and that the keychain
 * store reports noService when it has no application or no session bus to work with.
 */
#include "platform/secrets/secrets.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace tovik;

TEST(MemorySecrets, WriteReplacesAndFailureKeepsTheOldValue) {
    secrets::MemorySecrets store;
    EXPECT_FALSE(store.read("s", "a"));
    EXPECT_TRUE(store.write("s", "a", "um").ok());
    EXPECT_TRUE(store.write("s", "a", "dois").ok());
    EXPECT_EQ(store.read("s", "a").value_or(""), "dois");
    // From here a write returns this outcome, recognised by its code 7, and must leave "dois" in
    // place.
    store.failWrites({secrets::Outcome::Kind::failed, 7, "x"});
    EXPECT_EQ(store.write("s", "a", "três").code, 7);
    EXPECT_EQ(store.read("s", "a").value_or(""), "dois");
    EXPECT_TRUE(store.remove("s", "a").ok());
    EXPECT_FALSE(store.read("s", "a"));
}

TEST(Keychain, WithoutAnApplicationNothingIsReadOrStored) {
    auto store = secrets::keychain();
    EXPECT_FALSE(store->read("TOVIK Mervex test", "api-key"));
    EXPECT_EQ(store->write("TOVIK Mervex test", "api-key", "segredo").kind, secrets::Outcome::Kind::noService);
}

TEST(Keychain, WithoutASecretServiceTheKeyIsNotStored) {
    // No session bus: nothing can keep the secret, and it is not written
    // anywhere else.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    // QCoreApplication keeps references to argc and argv, so both are locals that outlive it.
    int argc = 1;
    char name[] = "secrets_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto store = secrets::keychain();
    auto outcome = store->write("TOVIK Mervex test", "api-key", "segredo");
    EXPECT_EQ(outcome.kind, secrets::Outcome::Kind::noService);
    // The detail may be shown or logged, so it must not repeat the secret.
    EXPECT_EQ(outcome.detail.find("segredo"), std::string::npos);
    EXPECT_FALSE(store->read("TOVIK Mervex test", "api-key"));
}
