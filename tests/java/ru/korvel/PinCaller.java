package ru.korvel;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import ru.korvel.crypto.pkcs11.PKCS11Wrapper;

/** Gives a PIN when asked, and keeps, in order and from any thread, what {@code setError} was told. */
public class PinCaller extends PKCS11Wrapper {
  public final List<Integer> errors = Collections.synchronizedList(new ArrayList<>());
  private final String pin;

  /** Gives the token's PIN. */
  public PinCaller() {
    this(Token.PIN);
  }

  /** Gives {@code pin}; null stands for a request that the user cancelled. */
  public PinCaller(String pin) {
    this.pin = pin;
  }

  @Override
  protected char[] callback() {
    return pin == null ? null : pin.toCharArray();
  }

  @Override
  protected void setError(int value) {
    super.setError(value);
    errors.add(value);
  }
}
