// The sign-in screen's place; the account issue fills it.
export default function AuthPage() {
  return <main data-page="auth" className="flex h-full items-center justify-center" />;
}
