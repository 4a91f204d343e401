/*
 * Reads, writes and deletes desktop keychain items through QtKeychain, turning its asynchronous
 * jobs into blocking calls. Each operation first checks that a QCoreApplication exists, then hands
 * a lambda to one private thread, where the job runs inside a local event loop until it finishes.
 * Results come back through locals of the waiting caller, and job errors of writes and removals
 * are translated into an Outcome. Reads and writes also register the secret with the log's filter.
 */
#include "platform/secrets/secrets.h"

#include "platform/log/log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QThread>
#include <qt6keychain/keychain.h>

namespace tovik::secrets {

namespace {

// QtKeychain starts every job on the thread that first used it and needs an
// event loop there; one private thread keeps both true for callers on any
// thread, the main one included.
class KeychainThread {
public:
    KeychainThread() {
        thread_ = new QThread;
        thread_->setObjectName("keychain");
        anchor_ = new QObject;
        // The anchor has no content of its own: it lives on the private thread, so functors
        // invoked through it run there.
        anchor_->moveToThread(thread_);
        thread_->start();
    }
    // Never destroyed: a running QThread must not be torn down at exit.
    template <class F>
    void run(F&& job) {
        // Blocks until the job has returned, which is why callers' lambdas may capture locals by
        // reference. Calling this from the keychain thread itself would deadlock.
        QMetaObject::invokeMethod(anchor_, std::forward<F>(job), Qt::BlockingQueuedConnection);
    }

private:
    QThread* thread_;
    QObject* anchor_;
};

KeychainThread& keychainThread() {
    static auto* thread = new KeychainThread;
    return *thread;
}

bool haveApplication() { return QCoreApplication::instance() != nullptr; }

// Whether any keychain service could answer on the session bus.
bool serviceReachable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    // Activatable names count too, since a service that is not running yet can be started by the
    // bus on demand.
    const QStringList names = bus.interface()->registeredServiceNames().value() +
                              bus.interface()->activatableServiceNames().value();
    for (const QString& name : names)
        if (name == "org.freedesktop.secrets" || name.startsWith("org.kde.kwalletd")) return true;
    return false;
}

template <class Job>
void runJob(Job& job) {
    QEventLoop loop;
    // Connected before the start, so the signal that ends the loop cannot be missed.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

Outcome outcomeOf(const QKeychain::Job& job) {
    if (job.error() == QKeychain::NoError) return {};
    Outcome out;
    out.code = int(job.error());
    out.detail = job.errorString().toStdString();
    // A general error also counts as noService when no known service is on the bus: an access
    // refusal gives failed with a reachable service, noService without one. The bus is queried
    // only after an error.
    out.kind = job.error() == QKeychain::NoBackendAvailable || !serviceReachable() ? Outcome::Kind::noService
                                                                                   : Outcome::Kind::failed;
    return out;
}

Outcome noApplication() {
    return {Outcome::Kind::noService, 0, "sem QCoreApplication: o chaveiro não está ao alcance"};
}

class Keychain : public Store {
public:
    std::optional<std::string> read(const std::string& service, const std::string& account) const override {
        if (!haveApplication()) return std::nullopt;
        std::optional<std::string> value;
        keychainThread().run([&] {
            QKeychain::ReadPasswordJob job(QString::fromStdString(service));
            // The job lives on the stack and its error is read after it finishes, so it must not
            // delete itself.
            job.setAutoDelete(false);
            job.setKey(QString::fromStdString(account));
            runJob(job);
            if (job.error() == QKeychain::NoError) {
                QByteArray data = job.binaryData();
                // Built with an explicit size, so zero bytes inside the secret survive.
                value = std::string(data.constData(), size_t(data.size()));
            }
        });
        if (value) diagnosis::keepSecret(*value);  // never in the log, whatever its shape
        return value;
    }

    Outcome write(const std::string& service, const std::string& account, const std::string& secret) override {
        // Registered before the first return, so even a secret that is never stored is covered.
        diagnosis::keepSecret(secret);
        if (!haveApplication()) return noApplication();
        Outcome out;
        keychainThread().run([&] {
            QKeychain::WritePasswordJob job(QString::fromStdString(service));
            job.setAutoDelete(false);
            job.setInsecureFallback(false);  // never a plain-text file
            job.setKey(QString::fromStdString(account));
            job.setBinaryData(QByteArray(secret.data(), qsizetype(secret.size())));
            runJob(job);
            out = outcomeOf(job);
        });
        return out;
    }

    Outcome remove(const std::string& service, const std::string& account) override {
        if (!haveApplication()) return noApplication();
        Outcome out;
        keychainThread().run([&] {
            QKeychain::DeletePasswordJob job(QString::fromStdString(service));
            job.setAutoDelete(false);
            job.setKey(QString::fromStdString(account));
            runJob(job);
            // A missing entry becomes a plain ok, as Store promises for removals.
            out = job.error() == QKeychain::EntryNotFound ? Outcome{} : outcomeOf(job);
        });
        return out;
    }
};

}  // namespace

std::shared_ptr<Store> keychain() {
    static auto store = std::make_shared<Keychain>();
    return store;
}

}  // namespace tovik::secrets
