// The exceptions' shape (thrown as pointers, caught as CException*, freed by Delete), their
// messages and the mapping of operating-system errors to file causes.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/core/Exceptions.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

// Runs action and returns what it threw as a CException*, or null.
template <typename Action>
CException* thrownBy(Action action) {
    // The handler names the base class pointer, so an object thrown as a pointer to a derived
    // class lands here too. An object thrown by value would pass through to the caller.
    try {
        action();
    } catch (CException* e) {
        // The object is not freed here. The caller takes the pointer over and must call Delete
        // after reading the details.
        return e;
    }
    // Null means that the action returned normally, which is how ThrowOsError(0) is checked
    // further down.
    return nullptr;
}

TEST(Exceptions, FileExceptionsTravelAsHeapPointersWithTheirDetails) {
    CException* e = thrownBy([] { AfxThrowFileException(CFileException::accessDenied, EACCES, u"/data/a.txt"); });
    ASSERT_NE(e, nullptr);
    // This is an ASSERT because the static_cast below checks nothing: a different kind has to end
    // the test before its fields are read.
    ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
    const auto* file = static_cast<CFileException*>(e);
    EXPECT_EQ(file->m_cause, CFileException::accessDenied);
    EXPECT_EQ(file->m_lOsError, EACCES);
    EXPECT_EQ(file->m_strFileName, CString(u"/data/a.txt"));
    // The variables e and file point at the same object, so every field has to be read before this
    // call.
    e->Delete();

    e = thrownBy([] { AfxThrowArchiveException(CArchiveException::badClass, u"scene.orv"); });
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CArchiveException)));
    // The two kinds are unrelated branches under CException, so code that looks for file errors
    // does not pick up archive errors.
    EXPECT_FALSE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
    EXPECT_EQ(static_cast<CArchiveException*>(e)->m_cause, CArchiveException::badClass);
    e->Delete();

    e = thrownBy([] { AfxThrowUserException(); });
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CUserException)));
    // The buffer starts with text in it, so the zero found afterwards shows that a FALSE answer
    // also empties the caller's buffer.
    char16_t text[8] = u"x";
    EXPECT_FALSE(e->GetErrorMessage(text, 8));
    EXPECT_EQ(text[0], 0);
    e->Delete();
}

TEST(Exceptions, SharedExceptionsSurviveDelete) {
    struct Case { void (*raise)(); const CRuntimeClass* kind; };
    const Case cases[] = {
        {AfxThrowMemoryException, RUNTIME_CLASS(CMemoryException)},
        {AfxThrowNotSupportedException, RUNTIME_CLASS(CNotSupportedException)},
        {AfxThrowInvalidArgException, RUNTIME_CLASS(CInvalidArgException)},
    };
    // Each kind is raised twice with a Delete in between. Getting the same address again, still
    // able to give its message, shows that Delete left the object alive.
    for (const Case& c : cases) {
        CException* first = thrownBy(c.raise);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->IsKindOf(c.kind)) << c.kind->m_lpszClassName;
        first->Delete();
        CException* second = thrownBy(c.raise);
        // Comparing with first after its Delete is meaningful only because these three kinds hand
        // out one lasting object. For the heap exceptions above, the old pointer would be dead.
        EXPECT_EQ(second, first);
        char16_t text[64];
        EXPECT_TRUE(second->GetErrorMessage(text, 64));
        EXPECT_NE(text[0], 0);
        second->Delete();
    }
}

TEST(Exceptions, MessagesNameTheFileFitTheBufferAndGiveAHelpContext) {
    // This one is built on the stack and never thrown, so it goes out of scope by itself and must
    // not get a Delete.
    CFileException missing(CFileException::fileNotFound, ENOENT, u"/data/shot.jpg");
    char16_t text[256];
    UINT help = 0;
    ASSERT_TRUE(missing.GetErrorMessage(text, 256, &help));
    EXPECT_NE(CString(text).Find(u"/data/shot.jpg"), -1) << Utf8Of(text);
    // The help context is a base number plus the cause, so each cause has its own topic.
    EXPECT_EQ(help, AFX_IDP_FILE_NONE + CFileException::fileNotFound);

    // The array has six cells but the call is told five. The message is cut to four characters
    // plus the terminator, and the sixth cell is a guard that must still hold its question mark.
    char16_t small[6] = {u'?', u'?', u'?', u'?', u'?', u'?'};
    ASSERT_TRUE(missing.GetErrorMessage(small, 5));
    EXPECT_EQ(CString(small), CString(text).Left(4));
    // With a size of zero there is no room even for the terminator, so the answer is FALSE.
    EXPECT_FALSE(missing.GetErrorMessage(small, 0));
    EXPECT_EQ(small[5], u'?');

    // No file name is given here, and the message then says "unnamed" in its place.
    CArchiveException cut(CArchiveException::endOfFile);
    ASSERT_TRUE(cut.GetErrorMessage(text, 256, &help));
    EXPECT_NE(CString(text).Find(u"unnamed"), -1) << Utf8Of(text);
    EXPECT_EQ(help, AFX_IDP_ARCH_NONE + CArchiveException::endOfFile);

    // Each cause has its own words.
    CArchiveException badClass(CArchiveException::badClass, u"a");
    CArchiveException badSchema(CArchiveException::badSchema, u"a");
    char16_t other[256];
    badClass.GetErrorMessage(text, 256);
    badSchema.GetErrorMessage(other, 256);
    EXPECT_NE(CString(text), CString(other));

    CException plain;
    // The variable help still holds the archive context from above, so reading 0 afterwards proves
    // that the failing call resets it.
    EXPECT_FALSE(plain.GetErrorMessage(text, 256, &help));
    EXPECT_EQ(help, 0u);
}

TEST(Exceptions, OperatingSystemErrorsMapToFileCauses) {
    struct Case { int error; int cause; };
    const Case cases[] = {
        {0, CFileException::none},
        {ENOENT, CFileException::fileNotFound},
        {ENOTDIR, CFileException::badPath},
        {ENAMETOOLONG, CFileException::badPath},
        {EMFILE, CFileException::tooManyOpenFiles},
        {EACCES, CFileException::accessDenied},
        {EISDIR, CFileException::accessDenied},
        {EROFS, CFileException::accessDenied},
        {EBADF, CFileException::invalidFile},
        {EIO, CFileException::hardIO},
        {EWOULDBLOCK, CFileException::sharingViolation},
        {ENOLCK, CFileException::lockViolation},
        {ENOSPC, CFileException::diskFull},
        {EDQUOT, CFileException::diskFull},
        {EXDEV, CFileException::genericException},
    };
    // Both functions get the same numbers and must agree, since the system error here is the errno
    // value itself.
    for (const Case& c : cases) {
        EXPECT_EQ(CFileException::ErrnoToException(c.error), c.cause) << c.error;
        EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
    }
    // Error 0 means success, so nothing may be thrown and callers can pass on a result without
    // testing it first.
    EXPECT_EQ(thrownBy([] { CFileException::ThrowOsError(0, u"x"); }), nullptr);
    CException* e = thrownBy([] { CFileException::ThrowErrno(ENOSPC, u"x"); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<CFileException*>(e)->m_cause, CFileException::diskFull);
    EXPECT_EQ(static_cast<CFileException*>(e)->m_lOsError, ENOSPC);
    e->Delete();
}

}  // namespace
