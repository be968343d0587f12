// What the readers of certificates, CRLs and requests share: the forms in which they try the bytes, bare
// base64 put into armour, their encodings, the parts of their splits that are alike, and the sources of the
// contexts that hold them.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/base/buffer.h"
#include "frame/base/format.h"
#include "frame/encoding/rendering.h"
#include "frame/encoding/stream.h"
#include "frame/error/failure.h"
#include "frame/file/content.h"
#include "frame/text/attribute.h"
#include "gost/pem/buffer.h"
#include "pki/decomposed/extension.h"
#include "pki/extensions/list.h"

namespace tarnwell {

/// How the objects of one type are read off a stream and written.
template <class Object>
struct ObjectForms {
  CadbFunction read_function;  ///< That of the stream reader, whose entry refuses any other format.
  Object* (*from_der)(BIO*, Object**);
  Object* (*from_pem)(BIO*, Object**);
  Encoder<Object> to_der;
  int (*print)(BIO*, const Object*);
  const char* label;  ///< Of the PEM block.
};

/// One object off the stream, as DER (`Format::der`) or PEM; null and (`read_function`, 102) for any other
/// format.
template <class Object>
Object* read_in_form(const ObjectForms<Object>& forms, Format format, BIO* stream) {
  switch (format) {
    case Format::der: return forms.from_der(stream, nullptr);
    case Format::pem: return forms.from_pem(stream, nullptr);
    default: return Failure{Lib::cadb, forms.read_function}(CadbReason::invalid_encode_type);
  }
}

/// A new buffer: `Format::pem` under the label, `Format::text` as printed, and the DER for any other format.
/// Null, with the conversion's entries, when it fails.
template <class Object>
BUFFER* written_in_form(const ObjectForms<Object>& forms, const Object& object, Format format) {
  switch (format) {
    case Format::pem: return x2pem(&object, forms.to_der, forms.label);
    case Format::text: return x2text(&object, forms.print);
    default: return x2der(&object, forms.to_der);
  }
}

/// One form in which to try the bytes.
struct Attempt {
  Format format;
  ByteView bytes;
};

/// `format` alone; for `Format::detect`, DER and then PEM.
std::vector<Attempt> attempts_of(Format format, ByteView bytes);

/// Bare base64 as a PEM block under `label`, whose lines end in `line_end`. A line end goes before the last
/// line unless one ends the text: after a lone CR too, which the armour would otherwise take into that line.
std::string armoured(ByteView base64, std::string_view label, std::string_view line_end);

/// What `split` makes of the object that `read_bio` reads in the first attempt that gives one: an object that
/// reads but does not split ends the attempts all the same, with the split's entries. Where there are
/// several, the thread's error queue is cleared after each attempt that does not read, so that a failure
/// leaves none of theirs.
template <class Object, std::invocable<Object*> Split>
auto read_first(std::span<const Attempt> attempts, Object* (*read_bio)(Format, BIO*), Split&& split) {
  using Record = std::remove_pointer_t<std::invoke_result_t<Split&, Object*>>;
  for (const Attempt& attempt : attempts) {
    const Owned<BIO> stream = stream_of(attempt.bytes);
    // The record holds a reference of its own.
    if (const Owned<Object> object{read_bio(attempt.format, stream.get())}) {
      return Owned<Record>{split(object.get())};
    }
    if (attempts.size() > 1) ERR_clear_error();
  }
  return Owned<Record>{};
}

/// The entries of the name; false when a name that has some does not split. An empty name splits into none.
bool split_entries(const X509_NAME* name, Owned<ATTRIBUTE>& entries);

/// The V3EXT entries that `parse` makes of an object's `extensions`, and their decomposition; false when
/// either fails. Neither is made for an object without extensions.
bool split_extensions(const STACK_OF(X509_EXTENSION) * extensions, std::invocable auto&& parse,
                      Owned<V3EXTS>& entries, Owned<Stack<CADB_V3EXT>>& decomposed) {
  if (sk_X509_EXTENSION_num(extensions) <= 0) return true;
  entries.reset(parse());
  if (!entries) return false;
  decomposed.reset(CADB_V3EXT_parse_extensions(entries.get()));
  return decomposed != nullptr;
}

/// The privateKeyUsagePeriod (RFC 3280, 4.2.1.4) among the decomposed extensions, which keep it; or null.
const CADB_PKEY_USAGE_PERIOD* key_usage_period_of(const Stack<CADB_V3EXT>* extensions);

/// What `read` makes of `source` or, without one, of the whole file at `path`. Null with (`fail`, 12) for
/// neither and for a file that cannot be read, and with the reader's entries and (`fail`, 66) when it fails.
template <class Record>
Owned<Record> read_source(const BUFFER* source, const BUFFER* path, Record* (*read)(const void*, int),
                          const Failure& fail) {
  Owned<BUFFER> file;
  if (source == nullptr) {
    if (path == nullptr) return fail(Reason::internal_error);
    file.reset(BUFFER_read_file(path->c_str()));
    if (!file) return fail(Reason::internal_error);
    source = file.get();
  }
  Owned<Record> record{read(source->data, source->length)};
  if (!record) return fail(Lib::cadb);
  return record;
}

}  // namespace tarnwell
