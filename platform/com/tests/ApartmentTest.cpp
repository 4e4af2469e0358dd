#include "platform/com/Apartment.h"
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <thread>

using sarnet::com::Apartment;
using sarnet::com::ApartmentKind;

namespace {

TEST(ApartmentTest, CountsNestedInitialisation) {
    std::thread([] {
        EXPECT_EQ(Apartment::current(), ApartmentKind::None);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(Apartment::current(), ApartmentKind::SingleThreaded);
        CoUninitialize();
        EXPECT_EQ(Apartment::current(), ApartmentKind::SingleThreaded);
        CoUninitialize();
        EXPECT_EQ(Apartment::current(), ApartmentKind::None);
        // Once out, the thread may choose the other kind.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(Apartment::current(), ApartmentKind::MultiThreaded);
        CoUninitialize();
        // An unbalanced call changes nothing.
        CoUninitialize();
        EXPECT_EQ(Apartment::current(), ApartmentKind::None);
    }).join();
}

TEST(ApartmentTest, CreatingWithoutApartmentFails) {
    std::thread([] {
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(CoCreateInstance(IID_IDispatch, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
    }).join();
}

TEST(ApartmentTest, ThreadsJoinTheMultithreadedApartmentImplicitly) {
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        std::thread([] {
            EXPECT_EQ(Apartment::current(), ApartmentKind::None);
            EXPECT_EQ(Apartment::effective(), ApartmentKind::MultiThreaded);
        }).join();
        CoUninitialize();
        std::thread([] { EXPECT_EQ(Apartment::effective(), ApartmentKind::None); }).join();
    }).join();
}

} // namespace
