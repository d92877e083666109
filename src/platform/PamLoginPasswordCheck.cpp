#include "platform/LoginPasswordCheck.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <security/pam_appl.h>

namespace tolva::platform {
namespace {

// sudo's service, so that its rules (and only its rules) apply.
constexpr const char* serviceName = "sudo";

struct Conversation {
    const char* password;
};

// Answers the password prompt and nothing else: a module that wants a
// visible answer (a user name, a one-time code) fails the check.
int converse(int count, const struct pam_message** messages, struct pam_response** responses, void* data)
{
    if (count <= 0 || !responses)
        return PAM_CONV_ERR;
    auto* conversation = static_cast<Conversation*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            replies[i].resp = ::strdup(conversation->password);
            if (!replies[i].resp)
                goto failed;
            break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            break;
        default:
            goto failed;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;

failed:
    for (int i = 0; i < count; ++i) {
        if (replies[i].resp) {
            ::explicit_bzero(replies[i].resp, std::strlen(replies[i].resp));
            std::free(replies[i].resp);
        }
    }
    std::free(replies);
    return PAM_CONV_ERR;
}

bool authenticate(const QByteArray& user, const QByteArray& password)
{
    if (user.isEmpty() || password.isEmpty() || password.contains('\0'))
        return false;
    Conversation conversation{password.constData()};
    const pam_conv callbacks{&converse, &conversation};
    pam_handle_t* handle = nullptr;
    if (::pam_start(serviceName, user.constData(), &callbacks, &handle) != PAM_SUCCESS)
        return false;
    const int result = ::pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    ::pam_end(handle, result);
    return result == PAM_SUCCESS;
}

} // namespace

bool PamLoginPasswordCheck::verify(const QString& loginName, const QString& password)
{
    const QByteArray user = loginName.toLocal8Bit();
    QByteArray secret = password.toUtf8();
    auto result = std::make_shared<std::atomic<bool>>(false);

    // PAM may pause for seconds after a wrong password; that wait happens on
    // a thread of its own while the caller's events go on.
    std::unique_ptr<QThread> thread(QThread::create([user, secret, result] { *result = authenticate(user, secret); }));
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
        loop.exec();
    } else {
        thread->start();
    }
    thread->wait();
    secret.fill('\0');
    return *result;
}

} // namespace tolva::platform
