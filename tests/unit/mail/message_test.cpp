// The mail class's message: what MAPISendMail is handed, field for field; how recipient texts
// split; the full lists; texts that are null, empty or very long; and the mail system missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "mail/message.h"
#include "platform/mapi.h"

namespace fnd::mail {
namespace {

using platform::kMapiBcc;
using platform::kMapiCc;
using platform::kMapiTo;

// A simulated machine with "MAPI32.DLL" (or without it) and one object's message.
struct MailRig {
    // Adding the library after the message is constructed is enough, because the library is looked
    // up only when a send happens. With false, the machine has no "MAPI32.DLL" at all.
    explicit MailRig(bool withMapi = true) : kit(machine), message(kit) {
        if (withMapi) machine.fakeLibraries.AddModule("MAPI32.DLL", fake::MapiExports());
    }
    // Members are constructed in this order: kit takes machine and message takes kit, so moving
    // either one up would hand over an object not yet built. The two references below point into
    // this rig's own machine.
    fake::FakeMachine machine;
    ProbeKit kit;
    Message message;
    fake::FakeMapi& mapi = machine.fakeMapi;
    fake::FakeLibraries& libraries = machine.fakeLibraries;

    // Sends and returns the one message MAPISendMail was handed.
    fake::SentMail SendOne(std::int32_t expectedStatus = 0) {
        // The count is taken first so that one test can send several times; each call must add
        // exactly one mail to the list.
        const std::size_t before = mapi.sent.size();
        EXPECT_EQ(message.Send(), expectedStatus);
        EXPECT_EQ(mapi.sent.size(), before + 1);
        // No open loads means that the load made by this send was paired with a free.
        EXPECT_EQ(libraries.OpenLoads(), 0) << "MAPI32.DLL stays loaded";
        EXPECT_FALSE(mapi.wrongAddress);
        // The EXPECT checks above don't leave the function, so the list may still be empty here,
        // and back() on an empty vector is undefined. A blank mail lets the caller's own checks
        // fail instead.
        return mapi.sent.empty() ? fake::SentMail{} : mapi.sent.back();
    }
};

// The view owns nothing, so the string must outlive its use; that is why the tests keep their
// texts in named variables. The length travels with it, so a terminator inside the text doesn't
// shorten it here.
ScriptText T(const std::u16string& text) { return std::u16string_view(text); }

// Fills each part once and checks what arrives, including the fields that must be zero or null.
// Recipients and attachments must arrive in the order they were added.
TEST(MailSend, HandsTheMessageOverFieldByField) {
    MailRig rig;
    const std::u16string subject = u"Report for PC 7", body = u"Line one\r\nLine two";
    const std::u16string to = u"pat@example.invalid Pat Lee", cc = u"kim@example.invalid",
                         bcc = u"boss@example.invalid The Boss";
    // The test creates neither file. Attach must accept a path without looking for the file, and
    // the path must arrive as it was given.
    const std::u16string first = u"C:\\report.htm", second = u"D:\\no such file.txt";
    ASSERT_TRUE(rig.message.SetSubject(T(subject)));
    ASSERT_TRUE(rig.message.SetBody(T(body)));
    EXPECT_EQ(rig.message.AddRecipient(T(to), kMapiTo), 1);
    EXPECT_EQ(rig.message.AddRecipient(T(cc), kMapiCc), 1);
    EXPECT_EQ(rig.message.AddRecipient(T(bcc), kMapiBcc), 1);
    EXPECT_EQ(rig.message.Attach(T(first)), 1);
    EXPECT_EQ(rig.message.Attach(T(second)), 1);

    const fake::SentMail m = rig.SendOne();
    EXPECT_TRUE(m.libraryLoaded);
    EXPECT_EQ(m.session, 0u);
    EXPECT_EQ(m.uiParam, 0u);
    EXPECT_EQ(m.flags, platform::kMapiLogonUi | platform::kMapiDialog);
    // The line above checks the flags by name, this one by number: 1 | 8 = 9. A wrong value in the
    // constants would pass the first check and fail here.
    EXPECT_EQ(m.flags, 9u);
    EXPECT_EQ(m.reserved, 0u);
    EXPECT_EQ(m.messageReserved, 0u);
    EXPECT_EQ(m.subject, std::optional<std::string>("Report for PC 7"));
    EXPECT_EQ(m.noteText, std::optional<std::string>("Line one\r\nLine two"));
    EXPECT_FALSE(m.messageType);
    EXPECT_FALSE(m.dateReceived);
    EXPECT_FALSE(m.conversationId);
    EXPECT_EQ(m.messageFlags, 0u);
    EXPECT_FALSE(m.originator);

    // The classes are written as plain 1, 2 and 3 rather than as the constants, so the values of
    // the constants are checked too. The second recipient has no space in its text and therefore
    // has its address as its name.
    struct Want {
        std::uint32_t recipClass;
        const char* name;
        const char* address;
    } const wanted[] = {
        {1, "Pat Lee", "SMTP:pat@example.invalid"},
        {2, "kim@example.invalid", "SMTP:kim@example.invalid"},
        {3, "The Boss", "SMTP:boss@example.invalid"},
    };
    // ASSERT rather than EXPECT, because the loop below indexes the list and would run past its
    // end if a recipient were missing.
    ASSERT_EQ(m.recipCount, 3u);
    ASSERT_EQ(m.recipients.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("recipient " + std::to_string(i));
        const fake::SentRecipient& r = m.recipients[i];
        EXPECT_EQ(r.reserved, 0u);
        EXPECT_EQ(r.recipClass, wanted[i].recipClass);
        EXPECT_EQ(r.name, std::optional<std::string>(wanted[i].name));
        EXPECT_EQ(r.address, std::optional<std::string>(wanted[i].address));
        EXPECT_EQ(r.entryIdSize, 0u);
        EXPECT_FALSE(r.entryId);
    }
    const char* const paths[] = {"C:\\report.htm", "D:\\no such file.txt"};
    ASSERT_EQ(m.fileCount, 2u);
    ASSERT_EQ(m.files.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("attachment " + std::to_string(i));
        const fake::SentFile& f = m.files[i];
        EXPECT_EQ(f.reserved, 0u);
        EXPECT_EQ(f.flags, 0u);
        // All bits set is -1 as a 32-bit value: the attachment has no place of its own within the
        // body text.
        EXPECT_EQ(f.position, 0xFFFFFFFFu);
        EXPECT_EQ(f.pathName, std::optional<std::string>(paths[i]));
        EXPECT_FALSE(f.fileName);
        EXPECT_FALSE(f.fileType);
    }
}

// Whatever the mail client answers comes back unchanged.
TEST(MailSend, ReturnsTheMailClientsStatus) {
    // The last row shows that the bits survive the change from unsigned to signed: 0x80004005
    // comes back as -2147467259.
    struct Case {
        const char* label;
        std::uint32_t status;
        std::int32_t expected;
    } const cases[] = {
        {"sent", 0, 0},
        {"user abort", 1, 1},
        {"failure", 2, 2},
        {"unknown recipient", 14, 14},
        {"attachment not found", 11, 11},
        {"a code with the top bit set", 0x80004005u, static_cast<std::int32_t>(0x80004005u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MailRig rig;
        rig.mapi.status = c.status;
        rig.SendOne(c.expected);
    }
}

// The mail system can be missing in two ways: there is no library, or the library lacks the
// function. Both must give the same answer and leave the message as it was.
TEST(MailSend, NothingIsCalledWithoutTheMailSystem) {
    struct Case {
        const char* label;
        bool library;
        bool entryPoint;
    } const cases[] = {
        {"no MAPI32.DLL", false, false},
        {"MAPI32.DLL without MAPISendMail", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MailRig rig(c.library);
        // The rig adds the library with its full set of exports, so the second case takes this one
        // out again.
        if (c.library && !c.entryPoint) rig.libraries.RemoveExport("MAPI32.DLL", "MAPISendMail");
        const std::u16string to = u"pat@example.invalid";
        rig.message.AddRecipient(T(to), kMapiTo);
        EXPECT_EQ(rig.message.Send(), kSendNoMailSystem);
        // The second send checks the number behind the constant. It also shows that a failed
        // lookup isn't remembered, which is why two loads are counted below.
        EXPECT_EQ(rig.message.Send(), -1);
        EXPECT_TRUE(rig.mapi.sent.empty());
        // This matters most in the second case: the library did load, so it has to be freed even
        // though the function wasn't found.
        EXPECT_EQ(rig.libraries.OpenLoads(), 0) << "MAPI32.DLL stays loaded";
        EXPECT_EQ(rig.libraries.loadCalls, 2) << "the library is looked for at each send";
        // Two failed sends have not used up the recipient; the message could still go out later.
        EXPECT_EQ(rig.message.Recipients().size(), 1u);
    }
}

// The library is loaded at send time, not before.
TEST(MailSend, LoadsTheLibraryOnlyWhenSending) {
    MailRig rig;
    const std::u16string to = u"pat@example.invalid", path = u"C:\\a.txt";
    rig.message.AddRecipient(T(to), kMapiTo);
    rig.message.Attach(T(path));
    rig.message.SetSubject(T(to));
    EXPECT_EQ(rig.libraries.loadCalls, 0);
    rig.SendOne();
    // One send makes one load and one free, so no handle is kept for the next send.
    EXPECT_EQ(rig.libraries.loadCalls, 1);
    EXPECT_EQ(rig.libraries.freeCalls, 1);
}

// What stands before the first space becomes the address behind "SMTP:", and what follows becomes
// the name, with nothing trimmed: "pat@x  Pat" gives the name " Pat". Without a space the whole
// text serves as both.
TEST(MailRecipients, TextSplitsAtTheFirstSpace) {
    // In the code page row, U+00F6 becomes byte 0xF6, U+20AC becomes 0x80, and U+4E2D, which has
    // no place there, becomes "?". The last row passes its length of 10 so that the part after the
    // terminator is really in the string; the space there must not count as the separator.
    struct Case {
        const char* label;
        std::u16string text;
        const char* address;
        const char* name;
    } const cases[] = {
        {"address and name", u"pat@example.invalid Pat Lee", "SMTP:pat@example.invalid", "Pat Lee"},
        {"no space: the text is both", u"pat@example.invalid", "SMTP:pat@example.invalid", "pat@example.invalid"},
        {"a leading space: no address", u" Pat Lee", "SMTP:", "Pat Lee"},
        {"a trailing space: no name", u"pat@example.invalid ", "SMTP:pat@example.invalid", ""},
        {"two spaces: the name starts with one", u"pat@x  Pat", "SMTP:pat@x", " Pat"},
        {"only a space", u" ", "SMTP:", ""},
        {"no check of the address", u"not an address", "SMTP:not", "an address"},
        {"a tab is no separator", u"pat@x\tPat", "SMTP:pat@x\tPat", "pat@x\tPat"},
        {"ANSI code page", u"j\u00F6rg@x J\u00F6rg \u20AC \u4E2D", "SMTP:j\xF6rg@x", "J\xF6rg \x80 ?"},
        {"the text ends at an embedded terminator", std::u16string(u"pat@x\0 Pat", 10), "SMTP:pat@x", "pat@x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MailRig rig;
        ASSERT_EQ(rig.message.AddRecipient(T(c.text), kMapiCc), 1);
        const fake::SentMail m = rig.SendOne();
        ASSERT_EQ(m.recipients.size(), 1u);
        EXPECT_EQ(m.recipients[0].recipClass, kMapiCc);
        EXPECT_EQ(m.recipients[0].address, std::optional<std::string>(c.address));
        EXPECT_EQ(m.recipients[0].name, std::optional<std::string>(c.name));
    }
}

// The answer is 0 for each of the three classes and nothing is stored, so a refused text takes no
// place in the list.
TEST(MailRecipients, EmptyTextsAreRefused) {
    struct Case {
        const char* label;
        ScriptText text;
    };
    // Six characters are stored, the first a terminator. The string isn't empty by its size, yet
    // as a terminated text it is. Both strings must outlive the views in the table.
    const std::u16string empty, terminatorFirst(u"\0pat@x", 6);
    const Case cases[] = {
        {"null", std::nullopt},
        {"empty", T(empty)},
        {"a terminator first", T(terminatorFirst)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MailRig rig;
        for (std::uint32_t recipClass : {kMapiTo, kMapiCc, kMapiBcc})
            EXPECT_EQ(rig.message.AddRecipient(c.text, recipClass), 0);
        EXPECT_TRUE(rig.message.Recipients().empty());
        // A message with no recipients is still handed over; Send doesn't refuse it.
        EXPECT_EQ(rig.SendOne().recipCount, 0u);
    }
}

// The limit of ten covers the three classes together, not each one by itself.
TEST(MailRecipients, TenAreHeldUntilCleared) {
    MailRig rig;
    const std::uint32_t classes[] = {kMapiTo, kMapiCc, kMapiBcc};
    std::vector<std::u16string> texts;
    // The texts run from "ra@x" to "rl@x". The vector is filled before any view is taken, since
    // growing it could move the strings.
    for (int i = 0; i < 12; ++i) texts.push_back(u"r" + std::u16string(1, char16_t(u'a' + i)) + u"@x");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rig.message.AddRecipient(T(texts[i]), classes[i % 3]), 1) << i;
    // By now there are four To, three Cc and three Bcc recipients, so a limit per class would let
    // one of these in.
    for (std::uint32_t recipClass : classes)
        EXPECT_EQ(rig.message.AddRecipient(T(texts[10]), recipClass), 0) << "an 11th recipient";
    fake::SentMail m = rig.SendOne();
    ASSERT_EQ(m.recipCount, 10u);
    EXPECT_EQ(m.recipients[9].address, std::optional<std::string>("SMTP:rj@x"));
    // The tenth text has index 9, and 9 % 3 = 0 picks kMapiTo.
    EXPECT_EQ(m.recipients[9].recipClass, kMapiTo);

    rig.message.ClearRecipients();
    EXPECT_EQ(rig.SendOne().recipCount, 0u);
    // After clearing, the new recipient takes the first place with its own class; nothing of the
    // earlier "ra@x" may show through.
    EXPECT_EQ(rig.message.AddRecipient(T(texts[11]), kMapiBcc), 1);
    m = rig.SendOne();
    ASSERT_EQ(m.recipCount, 1u);
    EXPECT_EQ(m.recipients[0].address, std::optional<std::string>("SMTP:rl@x"));
    EXPECT_EQ(m.recipients[0].recipClass, kMapiBcc);
}

// A null path isn't refused as a null recipient is: it takes one of the four places as an empty
// path.
TEST(MailAttachments, FourAreHeldUntilCleared) {
    MailRig rig;
    const std::u16string paths[] = {u"C:\\1.txt", u"", u"C:\\3.txt", u"C:\\4.txt", u"C:\\5.txt"};
    EXPECT_EQ(rig.message.Attach(T(paths[0])), 1);
    EXPECT_EQ(rig.message.Attach(std::nullopt), 1) << "a null path is the empty path";
    EXPECT_EQ(rig.message.Attach(T(paths[2])), 1);
    EXPECT_EQ(rig.message.Attach(T(paths[3])), 1);
    EXPECT_EQ(rig.message.Attach(T(paths[4])), 0) << "a 5th attachment";
    // With the list full, a null path is refused like any other.
    EXPECT_EQ(rig.message.Attach(std::nullopt), 0);
    fake::SentMail m = rig.SendOne();
    ASSERT_EQ(m.fileCount, 4u);
    ASSERT_EQ(m.files.size(), 4u);
    EXPECT_EQ(m.files[1].pathName, std::optional<std::string>(""));
    EXPECT_EQ(m.files[3].pathName, std::optional<std::string>("C:\\4.txt"));

    rig.message.ClearAttachments();
    EXPECT_EQ(rig.SendOne().fileCount, 0u);
    EXPECT_EQ(rig.message.Attach(T(paths[4])), 1);
    m = rig.SendOne();
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].pathName, std::optional<std::string>("C:\\5.txt"));
    // The position must be set afresh in a place that is used again after clearing.
    EXPECT_EQ(m.files[0].position, kNoPosition);
}

// Null and empty are different states and must stay so up to the mail client: null arrives as no
// text, empty as a text of length zero.
TEST(MailText, SubjectAndBodyAreAbsentUntilSet) {
    MailRig rig;
    EXPECT_FALSE(rig.message.Subject());
    EXPECT_FALSE(rig.message.Body());
    fake::SentMail m = rig.SendOne();
    EXPECT_FALSE(m.subject) << "no subject is a null pointer";
    EXPECT_FALSE(m.noteText);
    EXPECT_EQ(m.recipCount, 0u);
    EXPECT_EQ(m.fileCount, 0u);

    const std::u16string empty;
    rig.message.SetSubject(T(empty));
    rig.message.SetBody(T(empty));
    m = rig.SendOne();
    EXPECT_EQ(m.subject, std::optional<std::string>("")) << "an empty subject is an empty text";
    EXPECT_EQ(m.noteText, std::optional<std::string>(""));

    // Setting null takes an earlier text away again.
    rig.message.SetSubject(std::nullopt);
    rig.message.SetBody(std::nullopt);
    EXPECT_FALSE(rig.message.Subject());
    m = rig.SendOne();
    EXPECT_FALSE(m.subject);
    EXPECT_FALSE(m.noteText);
}

TEST(MailText, SubjectAndBodyAreKeptAsGivenAndConvertedWhenSent) {
    MailRig rig;
    // The length of 8 keeps the terminator and "ject" in the string; without it the constructor
    // would stop after "Sub".
    const std::u16string subject(u"Sub\0ject", 8), body = u"\u00C4rger \u20AC \u4E2D";
    rig.message.SetSubject(T(subject));
    rig.message.SetBody(T(body));
    EXPECT_EQ(rig.message.Subject(), std::optional<std::u16string>(subject)) << "a copy keeps the whole string";
    EXPECT_EQ(rig.message.Body(), std::optional<std::u16string>(body));
    const fake::SentMail m = rig.SendOne();
    // The stored copy has eight characters, but the text handed over ends at its first terminator.
    EXPECT_EQ(m.subject, std::optional<std::string>("Sub"));
    EXPECT_EQ(m.noteText, std::optional<std::string>("\xC4rger \x80 ?"));
}

// Sending clears nothing: the same message goes again, and a change goes with the next send.
TEST(MailSend, TwiceSendsTheSameMessage) {
    MailRig rig;
    const std::u16string subject = u"Hello", to = u"pat@x Pat", path = u"C:\\a.txt", cc = u"kim@x";
    rig.message.SetSubject(T(subject));
    rig.message.AddRecipient(T(to), kMapiTo);
    rig.message.Attach(T(path));
    // The first send ends in an abort by the user, so the second also shows that a status other
    // than 0 leaves the message intact.
    rig.mapi.status = platform::kMapiUserAbort;
    const fake::SentMail first = rig.SendOne(1);
    rig.mapi.status = platform::kSuccessSuccess;
    const fake::SentMail second = rig.SendOne(0);
    EXPECT_EQ(second.subject, first.subject);
    ASSERT_EQ(second.recipients.size(), 1u);
    EXPECT_EQ(second.recipients[0].address, std::optional<std::string>("SMTP:pat@x"));
    EXPECT_EQ(second.recipients[0].name, std::optional<std::string>("Pat"));
    ASSERT_EQ(second.files.size(), 1u);
    EXPECT_EQ(second.files[0].pathName, std::optional<std::string>("C:\\a.txt"));

    rig.message.AddRecipient(T(cc), kMapiCc);
    EXPECT_EQ(rig.SendOne().recipCount, 2u);
}

// Lengths are full-width: texts far beyond a 16-bit count are kept whole.
TEST(MailText, LongTextsAreKeptWhole) {
    // 40000 + 1 + 29999 = 70000 characters. A 16-bit count would wrap to 70000 - 65536 = 4464 and
    // cut the text.
    const std::string address(40000, 'a'), name(29999, 'N');
    const std::u16string split = std::u16string(address.begin(), address.end()) + u" " +
                                 std::u16string(name.begin(), name.end());
    ASSERT_EQ(split.size(), 70000u);
    // No space in it, so all 70000 characters become the name, and the address is five longer with
    // "SMTP:" in front.
    const std::u16string whole(70000, u'w'), path(70000, u'p'), body(70000, u'b');

    MailRig rig;
    EXPECT_EQ(rig.message.AddRecipient(T(split), kMapiTo), 1);
    EXPECT_EQ(rig.message.AddRecipient(T(whole), kMapiCc), 1);
    EXPECT_EQ(rig.message.Attach(T(path)), 1);
    rig.message.SetBody(T(body));
    rig.message.SetSubject(T(whole));
    const fake::SentMail m = rig.SendOne();
    ASSERT_EQ(m.recipients.size(), 2u);
    EXPECT_EQ(m.recipients[0].address, std::optional<std::string>("SMTP:" + address));
    EXPECT_EQ(m.recipients[0].name, std::optional<std::string>(name));
    EXPECT_EQ(m.recipients[1].address, std::optional<std::string>("SMTP:" + std::string(70000, 'w')));
    EXPECT_EQ(m.recipients[1].name, std::optional<std::string>(std::string(70000, 'w')));
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].pathName, std::optional<std::string>(std::string(70000, 'p')));
    EXPECT_EQ(m.noteText, std::optional<std::string>(std::string(70000, 'b')));
    EXPECT_EQ(m.subject, std::optional<std::string>(std::string(70000, 'w')));
}

}  // namespace
}  // namespace fnd::mail
