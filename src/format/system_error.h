// A system error as the program says it: in Italian, from a closed list,
// the rare others by their number.
#pragma once

#include <cerrno>
#include <string>

namespace tbeam {

inline std::string system_error(int error)
{
    switch (error) {
    case ENOENT: return "file inesistente";
    case EACCES:
    case EPERM: return "permesso negato";
    case ENOSPC: return "disco pieno";
    case EDQUOT: return "quota del disco esaurita";
    case EISDIR: return "e' una cartella";
    case ENOTDIR: return "percorso non valido";
    case EROFS: return "file system in sola lettura";
    case EIO: return "errore del disco";
    case ENAMETOOLONG: return "nome troppo lungo";
    case ELOOP: return "troppi collegamenti simbolici";
    case EBUSY: return "file in uso";
    case EMFILE:
    case ENFILE: return "troppi file aperti";
    default: return "errore di sistema " + std::to_string(error);
    }
}

}  // namespace tbeam
