package ru.korvel;

import java.io.IOException;
import java.math.BigInteger;
import java.security.GeneralSecurityException;
import java.security.KeyFactory;
import java.security.Provider;
import java.security.Signature;
import java.security.spec.X509EncodedKeySpec;
import java.util.Map;
import java.util.function.Supplier;
import org.bouncycastle.asn1.ASN1ObjectIdentifier;
import org.bouncycastle.asn1.ASN1OctetString;
import org.bouncycastle.asn1.ASN1Sequence;
import org.bouncycastle.asn1.x509.SubjectPublicKeyInfo;
import org.bouncycastle.asn1.x9.ECNamedCurveTable;
import org.bouncycastle.asn1.x9.X9ECParameters;
import org.bouncycastle.crypto.Digest;
import org.bouncycastle.crypto.digests.GOST3411Digest;
import org.bouncycastle.crypto.digests.GOST3411_2012_256Digest;
import org.bouncycastle.crypto.digests.GOST3411_2012_512Digest;
import org.bouncycastle.crypto.params.ECDomainParameters;
import org.bouncycastle.crypto.params.ECPublicKeyParameters;
import org.bouncycastle.crypto.signers.ECGOST3410_2012Signer;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.util.Arrays;

/** Bouncy Castle as the other party, which knows a key only by its DER SubjectPublicKeyInfo. */
public final class BouncyCastle {
  private static final Provider PROVIDER = new BouncyCastleProvider();

  /** What the provider calls each key algorithm, and the digest that goes with it. */
  private record Algorithm(String keyFactory, String signature, Supplier<Digest> digest) {}

  private static final Map<String, Algorithm> ALGORITHMS = Map.of(
      // GOST R 34.11-94 with the CryptoPro parameters (RFC 4357, 11.2)
      "1.2.643.2.2.19", new Algorithm("ECGOST3410", "GOST3411withECGOST3410", GOST3411Digest::new),
      "1.2.643.7.1.1.1.1",
      new Algorithm("ECGOST3410-2012", "ECGOST3410-2012-256", GOST3411_2012_256Digest::new),
      "1.2.643.7.1.1.1.2",
      new Algorithm("ECGOST3410-2012", "ECGOST3410-2012-512", GOST3411_2012_512Digest::new));

  private BouncyCastle() {}

  /** The message's hash in the order that Bouncy Castle and {@code openssl dgst} print it. */
  public static byte[] hash(byte[] publicKeyInfo, byte[] message) {
    Digest digest = algorithmOf(publicKeyInfo).digest().get();
    byte[] hash = new byte[digest.getDigestSize()];
    digest.update(message, 0, message.length);
    digest.doFinal(hash, 0);
    return hash;
  }

  /** The object identifier of the key's curve, such as "1.2.643.2.2.35.1". */
  public static String curveOf(byte[] publicKeyInfo) {
    return curveIn(SubjectPublicKeyInfo.getInstance(publicKeyInfo)).getId();
  }

  /** Whether the signature, s then r as GOST R 34.10 has them, is the key's of the message. */
  public static boolean verifies(byte[] publicKeyInfo, byte[] message, byte[] signature)
      throws GeneralSecurityException, IOException {
    SubjectPublicKeyInfo info = SubjectPublicKeyInfo.getInstance(publicKeyInfo);
    // The provider of version 1.72 fails on parameters without the digest set, which keys on the TC26 curves
    // lack (the GOST engine of OpenSSL leaves it out too); its lightweight API needs the curve alone.
    if (ASN1Sequence.getInstance(info.getAlgorithm().getParameters()).size() == 1) {
      return lightweightVerifies(info, hash(publicKeyInfo, message), signature);
    }
    Algorithm algorithm = algorithmOf(publicKeyInfo);
    Signature verifier = Signature.getInstance(algorithm.signature(), PROVIDER);
    verifier.initVerify(KeyFactory.getInstance(algorithm.keyFactory(), PROVIDER)
                            .generatePublic(new X509EncodedKeySpec(publicKeyInfo)));
    verifier.update(message);
    return verifier.verify(signature);
  }

  private static Algorithm algorithmOf(byte[] publicKeyInfo) {
    String algorithm = SubjectPublicKeyInfo.getInstance(publicKeyInfo).getAlgorithm().getAlgorithm().getId();
    if (!ALGORITHMS.containsKey(algorithm)) {
      throw new IllegalArgumentException("no GOST R 34.10 key: " + algorithm);
    }
    return ALGORITHMS.get(algorithm);
  }

  private static ASN1ObjectIdentifier curveIn(SubjectPublicKeyInfo info) {
    return ASN1ObjectIdentifier.getInstance(
        ASN1Sequence.getInstance(info.getAlgorithm().getParameters()).getObjectAt(0));
  }

  /** TC26 gave CryptoPro A, B and C other names too (R 1323565.1.024), which Bouncy Castle 1.72 lacks. */
  private static String knownName(String curve) {
    switch (curve) {
      case "1.2.643.7.1.2.1.1.2": return "1.2.643.2.2.35.1";
      case "1.2.643.7.1.2.1.1.3": return "1.2.643.2.2.35.2";
      case "1.2.643.7.1.2.1.1.4": return "1.2.643.2.2.35.3";
      default: return curve;
    }
  }

  /** The hash is read as a little-endian number, as the signer does with a digest's output. */
  private static boolean lightweightVerifies(SubjectPublicKeyInfo info, byte[] hash, byte[] signature)
      throws IOException {
    X9ECParameters curve =
        ECNamedCurveTable.getByOID(new ASN1ObjectIdentifier(knownName(curveIn(info).getId())));
    // The key is X then Y, each little-endian (RFC 4491, 2.3.2): reversed, it is Y then X, big-endian.
    byte[] point = Arrays.reverse(ASN1OctetString.getInstance(info.parsePublicKey()).getOctets());
    int half = point.length / 2;
    BigInteger y = new BigInteger(1, Arrays.copyOfRange(point, 0, half));
    BigInteger x = new BigInteger(1, Arrays.copyOfRange(point, half, point.length));
    ECDomainParameters domain = new ECDomainParameters(curve);
    ECGOST3410_2012Signer signer = new ECGOST3410_2012Signer();
    signer.init(false, new ECPublicKeyParameters(curve.getCurve().createPoint(x, y), domain));
    half = signature.length / 2;
    BigInteger s = new BigInteger(1, Arrays.copyOfRange(signature, 0, half));
    BigInteger r = new BigInteger(1, Arrays.copyOfRange(signature, half, signature.length));
    return signer.verifySignature(hash, r, s);
  }
}
