/*
 * Maps an errno value to a short Dutch phrase through one switch, working from its argument alone
 * and not from errno.
 */
#include "core/files/error_text.h"

#include <cerrno>

std::string ErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "bestaat niet";
    case EACCES:
    case EPERM:
      return "geen toegang";
    case EISDIR:
      return "is een map";
    case ENOTDIR:
      return "een deel van de naam is geen map";
    case EROFS:
      return "alleen-lezen bestandssysteem";
    case ENOSPC:
      return "schijf vol";
    case EDQUOT:
      return "schijfquotum bereikt";
    case EFBIG:
      return "bestand te groot";
    case ENAMETOOLONG:
      return "naam te lang";
    case EIO:
      return "invoer-/uitvoerfout";
    case EPIPE:
      return "de lezer aan de andere kant is gestopt (pijp gesloten)";
    case EBADF:
      return "is niet open";
    case EBUSY:
      return "is bezet";
    case EEXIST:
      return "bestaat al";
    case ELOOP:
      return "te veel symbolische koppelingen";
    case EMFILE:
    case ENFILE:
      return "te veel open bestanden";
    case ENOMEM:
      return "niet genoeg geheugen";
    case ENXIO:
    case ENODEV:
      return "apparaat niet beschikbaar";
    case ETXTBSY:
      return "is in gebruik";
    // EWOULDBLOCK has this same value on Linux, so a separate case for it would not compile.
    case EAGAIN:
      return "tijdelijk niet beschikbaar";
    // OpenListFile also sets this itself for what is neither a regular file nor a folder, such as
    // a pipe.
    case EINVAL:
      return "ongeldige bewerking voor dit bestand";
    default:
      // A number without a case stays visible in the text: 0 gives "systeemfout 0".
      return "systeemfout " + std::to_string(error);
  }
}
