#include "install/transfer_thread.h"

#include "core/thread_handoff.h"

#include <QMetaObject>

namespace cvn {

TransferThread::TransferThread() : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName("transfers");
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    // The context goes with the thread's last event: deleted there, after the
    // work posted before the end.
    QObject::connect(m_thread.get(), &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();
}

TransferThread::~TransferThread()
{
    // Posted like any work: what was posted earlier still runs first.
    post([thread = m_thread.get()] { thread->quit(); });
    m_thread->wait();
}

void TransferThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, handedOver(std::move(work)), Qt::QueuedConnection);
}

OrderedDelivery::OrderedDelivery() : m_receiver(std::make_unique<QObject>()) {}

OrderedDelivery::~OrderedDelivery() = default;

void OrderedDelivery::deliver(std::function<void()> call) const
{
    QMetaObject::invokeMethod(m_receiver.get(), handedOver(std::move(call)), Qt::QueuedConnection);
}

} // namespace cvn
